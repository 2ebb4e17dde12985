// Putting many converted files in place together, durably, at a fraction of the cost of
// doing it file by file.
//
// Each file still replaces its destination atomically: its complete new content waits in
// an unnamed temporary file (a named one where the system has none; FileAccess.h), and a
// rename puts it in place. What is batched is the flushing. File by file, each file costs
// an fsync of its data and one of its folder, and on a journalling file system each fsync
// is a journal commit and a flush of the disk's cache: two per file, whatever the file's
// size. A batch instead flushes each file system it writes to once (syncfs) when all its
// files are written, renames them all, and flushes once more for the renames: two flushes
// per batch. The order keeps every file safe: no rename happens before the new data is on
// disk, and nothing is reported done before its rename is. A kill in the middle leaves
// each destination wholly old or wholly new: the unnamed temporary files of the files not
// yet renamed vanish with the process.
//
// syncfs also writes out other programs' pending data on the same file system. That moves
// their writes earlier (the system writes them within half a minute anyway) without
// changing what is written, and a per-file fsync commits the whole journal, with other
// programs' changes in it, just the same, at every file instead of every batch. A batch
// holds at most kMostBytes of new content and as many files as the open-file limit allows
// (BatchFileLimit), so one flush never waits for much more than that much of our own data,
// and a kill loses at most one batch of work, never a file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileAccess.h"

class DurableBatch {
 public:
  static constexpr std::int64_t kMostBytes = std::int64_t{256} << 20;

  // Called once per destination when its outcome is known: an empty reason when it is in
  // place and on disk, else the system's reason (the destination then keeps its old content,
  // unless only the final flush of the names failed).
  using Done = std::function<void(const std::string& reason)>;

  DurableBatch();
  explicit DurableBatch(std::size_t mostFiles);
  // Destinations not yet completed are discarded, without calling their Done.
  ~DurableBatch() = default;
  DurableBatch(const DurableBatch&) = delete;
  DurableBatch& operator=(const DurableBatch&) = delete;

  // Takes a destination whose new content (bytes long) is wholly written, and completes
  // the batch when it is full, or at once when the temporary file has a name.
  void Add(std::unique_ptr<DestinationFile> destination, std::int64_t bytes, Done done);
  // Flushes the batch's data, puts every destination in place, flushes the names, and
  // calls each one's Done. A batch of a single file is committed by itself, with fsync.
  void Complete();

 private:
  struct Entry {
    std::unique_ptr<DestinationFile> destination;
    Done done;
  };
  std::size_t mostFiles_;  // 0 until the first Add asks the system (BatchFileLimit)
  std::int64_t bytes_ = 0;
  std::vector<Entry> entries_;
};
