#include "DurableBatch.h"

#include <algorithm>
#include <utility>

#include "FileSystemSync.h"

// The limit is asked for at the first file: a run that turns out to have one asks nothing.
DurableBatch::DurableBatch() : mostFiles_(0) {}

DurableBatch::DurableBatch(std::size_t mostFiles) : mostFiles_(mostFiles > 0 ? mostFiles : 1) {}

void DurableBatch::Add(std::unique_ptr<DestinationFile> destination, std::int64_t bytes, Done done) {
  // A temporary file with a name (Windows, or no O_TMPFILE) would outlive a kill, and a
  // signal removes only the latest one: such a file is put in place at once.
  if (mostFiles_ == 0) mostFiles_ = std::max<std::size_t>(BatchFileLimit(), 1);
  const bool named = destination->TemporaryNamed();
  entries_.push_back({std::move(destination), std::move(done)});
  bytes_ += bytes;
  if (named || entries_.size() >= mostFiles_ || bytes_ >= kMostBytes) Complete();
}

void DurableBatch::Complete() {
  std::vector<Entry> entries = std::move(entries_);
  entries_.clear();
  bytes_ = 0;
  std::vector<std::string> reasons(entries.size());
  if (entries.size() == 1) {
    if (!entries[0].destination->Commit()) reasons[0] = entries[0].destination->Error();
  } else if (!entries.empty()) {
    FileSystemSync sync;
    for (const auto& entry : entries) {
      const auto identity = entry.destination->NewFileIdentity();
      sync.Add(entry.destination->Handle(),
               identity ? std::optional<std::uint64_t>(identity->volume) : std::nullopt);
    }
    std::string reason;
    if (!sync.SyncData(reason)) {
      for (auto& r : reasons) r = reason;
      for (auto& entry : entries) entry.destination->Discard();
    } else {
      {
        // Once for the whole run of renames, instead of twice for each file.
        SignalsHeld held;
        for (std::size_t i = 0; i < entries.size(); ++i)
          if (!entries[i].destination->Commit(DestinationFile::Flush::ByCaller))
            reasons[i] = entries[i].destination->Error();
      }
      if (!sync.SyncNames(reason))
        for (auto& r : reasons)
          if (r.empty()) r = reason;
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].destination.reset();
    entries[i].done(reasons[i]);
  }
}
