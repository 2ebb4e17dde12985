// What one run has converted so far, by file identity: a file is converted at most once
// per run however many names reach it, and no output is written twice.
#pragma once

#include <map>
#include <string>

#include "PathIdentity.h"

class SeenFiles {
 public:
  // The name under which the file was converted earlier in this run, or "".
  std::string ConvertedAs(const std::optional<FileIdentity>& file) const { return Find(converted_, file); }
  // The source whose output this file was, earlier in this run, or "".
  std::string WrittenFrom(const std::optional<FileIdentity>& file) const { return Find(written_, file); }

  // A later record of an identity replaces an earlier one: the file that had it earlier is
  // gone, and the system has given its number to a file made since (our own new content).
  void Converted(const std::optional<FileIdentity>& file, const std::string& name) {
    if (file) converted_.insert_or_assign(*file, name);
  }
  void Written(const std::optional<FileIdentity>& file, const std::string& source) {
    if (file) written_.insert_or_assign(*file, source);
  }
  // For a new file that never took its place: its identity may go to another file.
  void ForgetConverted(const FileIdentity& file) { converted_.erase(file); }
  void ForgetWritten(const FileIdentity& file) { written_.erase(file); }

 private:
  static std::string Find(const std::map<FileIdentity, std::string>& names,
                          const std::optional<FileIdentity>& file) {
    const auto found = file ? names.find(*file) : names.end();
    return found == names.end() ? std::string() : found->second;
  }

  std::map<FileIdentity, std::string> converted_;
  std::map<FileIdentity, std::string> written_;
};
