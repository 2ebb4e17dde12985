// What one run has converted so far, by file identity: a file is converted at most once
// per run however many names reach it, and no output is written twice.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "PathIdentity.h"
#include "QuoteName.h"
#include "Report.h"

class SeenFiles {
 public:
  // The name under which the file was converted earlier in this run, or "".
  std::string ConvertedAs(const std::optional<FileIdentity>& file) const { return Find(converted_, file); }
  // Why the file at path (its identity) is not converted again, or nothing.
  std::optional<Failure> Repeated(const std::string& path, const std::optional<FileIdentity>& file) const {
    const std::string earlier = ConvertedAs(file);
    if (earlier.empty()) return std::nullopt;
    return Failure{path, "same file as " + QuoteName(earlier) + "; converted once"};
  }
  // The source whose output the file at destination (file: its identity, if it exists)
  // was, earlier in this run, or "": by identity, or by name for an output still waiting
  // in a batch, which has no identity there yet.
  std::string WrittenFrom(const std::optional<FileIdentity>& file, const std::string& destination) const {
    const std::string from = Find(written_, file);
    const auto named = outputs_.find(destination);
    return from.empty() && named != outputs_.end() ? named->second : from;
  }

  // A later record of an identity replaces an earlier one: the file that had it earlier is
  // gone, and the system has given its number to a file made since (our own new content).
  void Converted(const std::optional<FileIdentity>& file, const std::string& name) {
    if (file) converted_.insert_or_assign(*file, name);
  }
  void Written(const std::optional<FileIdentity>& file, const std::string& source) {
    if (file) written_.insert_or_assign(*file, source);
  }
  // An output handed over to be written, by its name.
  void Handed(const std::string& destination, const std::string& source) {
    outputs_.emplace(destination, source);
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
  std::map<std::string, std::string> outputs_;  // by destination name, with its source
};
