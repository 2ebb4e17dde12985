// Carrying out conversions for a run: one by itself (SOURCE DEST), or many through one
// batch (-i, -o), and telling each outcome once it is known.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ConvertFile.h"
#include "DurableBatch.h"
#include "Options.h"
#include "Report.h"

class Conversions {
 public:
  Conversions(const Options& options, Report& report);

  // Called with the identity of a file's new content: from the moment it is handed to the
  // batch (known), and again once it is in place where it was not known before.
  using Converted = std::function<void(const FileIdentity&)>;
  // Called when a new file handed to the batch did not take its place after all.
  using NotPlaced = std::function<void(const FileIdentity&)>;

  // Converts job's source into its destination (with --to, only if it is in the other
  // state). A failure is reported, and with -v a file in place on disk is named.
  void Convert(const ConversionJob& job, Converted converted = {}, NotPlaced notPlaced = {});

  // Puts the files still waiting in the batch in place; their outcomes are told then.
  void Complete() { batch_.Complete(); }

 private:
  // Tells the outcome of one conversion. Returns whether it succeeded.
  bool Finished(const std::string& source, const std::string& destination,
                const std::optional<Failure>& failure, const std::string& done);

  bool batched_;  // many files are put in place in batches, a single SOURCE DEST by itself
  DurableBatch batch_;
  bool verbose_;
  std::optional<TextState> target_;
  Report& report_;
};
