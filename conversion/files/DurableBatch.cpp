#include "DurableBatch.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "TemporaryCleanup.h"  // SignalsHeld

// Without a number, the limit is asked for at the first file: a run that turns out to have
// one asks nothing.
DurableBatch::DurableBatch(std::size_t mostFiles, std::unique_ptr<FileSystemSync> sync)
    : mostFiles_(mostFiles), sync_(std::move(sync)) {}

DurableBatch::~DurableBatch() {
  // The helper thread may still be flushing through sync_ and the descriptors of
  // flushing_; both must outlive it.
  if (flush_.valid()) flush_.wait();
}

void DurableBatch::Add(std::unique_ptr<DestinationFile> destination, std::int64_t bytes, Done done) {
  if (mostFiles_ == 0) mostFiles_ = std::max<std::size_t>(RaiseFileLimitForBatch(), 1);
  if (!wholeFlushTells_) wholeFlushTells_ = WholeFlushReportsErrors();
  // A temporary file with a name (Windows, or no O_TMPFILE) would outlive a kill, and a
  // signal removes only the latest one: such a file is put in place at once. So is every
  // file where a batch's flush would not tell a failure (its own fsync does).
  const bool alone = destination->TemporaryNamed() || !*wholeFlushTells_;
  filling_.push_back({std::move(destination), std::move(done), {}, false});
  bytes_ += bytes;
  if (alone)
    Complete();
  else if (filling_.size() >= mostFiles_ || bytes_ >= kMostBytes)
    StartFlush();
}

void DurableBatch::NoteFileSystems(const std::vector<Entry>& entries) {
  for (const auto& entry : entries) {
    const auto identity = entry.destination->NewFileIdentity();
    sync_->Add(entry.destination->Handle(),
               identity ? std::optional<std::uint64_t>(identity->volume) : std::nullopt);
  }
}

void DurableBatch::StartFlush() {
  FinishFlush();
  NoteFileSystems(filling_);
  flushing_ = std::move(filling_);
  filling_.clear();
  bytes_ = 0;
  const auto flush = sync_->Flush();
  try {
    // The helper starts with every signal held and never lets one in: signals go to this
    // thread, which holds them while a temporary name stands (SignalsHeld).
    SignalsHeld held;
    flush_ = std::async(std::launch::async, flush);
  } catch (const std::system_error&) {
    // No thread to be had: the flush runs when it is waited for.
    flush_ = std::async(std::launch::deferred, flush);
  }
}

void DurableBatch::FinishFlush() {
  if (!flush_.valid()) return;
  const FileError flush = flush_.get();
  Flushed(flush, flushing_);
}

void DurableBatch::Flushed(const FileError& flush, std::vector<Entry>& toPlace) {
  // The renames before this flush are on disk with it, or cannot be known to be: they are
  // in place either way.
  Report(placed_, flush);
  if (flush) {
    // The new data may not be on disk: nothing of it goes in place.
    for (auto& entry : toPlace) entry.destination->Discard();
    Report(toPlace, flush);
    return;
  }
  {
    // Once for the whole run of renames, instead of twice for each file.
    SignalsHeld held;
    for (auto& entry : toPlace) {
      entry.inPlace = entry.destination->PutInPlace(false);
      if (!entry.inPlace) entry.error = entry.destination->Error();
      entry.destination.reset();
    }
  }
  placed_ = std::move(toPlace);
  toPlace.clear();
}

void DurableBatch::Report(std::vector<Entry>& entries, const FileError& flush) {
  // In place, the rename perhaps not on disk: a reason of its own.
  const FileError unflushed = flush ? FileError{FileReason::FlushFailedInPlace, flush.code} : FileError{};
  std::vector<Entry> reported = std::move(entries);
  entries.clear();
  for (auto& entry : reported) {
    entry.destination.reset();
    // Not in place: its own reason, or the failed flush of its data that kept it out.
    entry.done({entry.inPlace, entry.inPlace ? unflushed : entry.error ? entry.error : flush});
  }
}

void DurableBatch::Complete() {
  FinishFlush();
  if (filling_.size() == 1 && placed_.empty()) {
    Entry& entry = filling_[0];
    entry.inPlace = entry.destination->Commit();
    if (!entry.inPlace) entry.error = entry.destination->Error();
    Report(filling_, {});
    return;
  }
  if (!filling_.empty()) {
    NoteFileSystems(filling_);
    std::vector<Entry> toPlace = std::move(filling_);
    filling_.clear();
    bytes_ = 0;
    Flushed(sync_->Flush()(), toPlace);
  }
  if (!placed_.empty()) Report(placed_, sync_->Flush()());
}
