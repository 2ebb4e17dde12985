// Putting many converted files in place together, durably, at a fraction of the cost of
// doing it file by file.
//
// Each file still replaces its destination atomically: its complete new content waits in
// an unnamed temporary file (a named one where the system has none; FileAccess.h), and a
// rename puts it in place. What is batched is the flushing. File by file, each file costs
// an fsync of its data and one of its folder, and on a journalling file system each fsync
// is a journal commit and a flush of the disk's cache: two per file, whatever the file's
// size. Here files are gathered in batches, and each flush (syncfs of every file system
// written to) brings one batch's data to disk together with the names of the batch before
// it. A batch is renamed into place only once the flush of its data has returned, and its
// files are reported done only once the next flush, which carries the renames, has: no
// rename happens before the new data is on disk, and nothing is reported done before its
// rename is. A kill in the middle leaves each destination wholly old or wholly new: the
// unnamed temporary files of the files not yet renamed vanish with the process.
//
// The flush of a full batch runs on a helper thread while this thread writes the next
// batch, so the disk and the conversion work at the same time. The helper only flushes;
// the renames, and every call of Done, happen on the thread that calls Add and Complete.
//
// syncfs also writes out other programs' pending data on the same file system. That moves
// their writes earlier (the system writes them within half a minute anyway) without
// changing what is written, and a per-file fsync commits the whole journal, with other
// programs' changes in it, just the same, at every file instead of every batch. A batch
// holds at most kMostBytes of new content and as many files as the open-file limit allows
// (RaiseFileLimitForBatch), and at most two are waiting at a time, so one flush never
// waits for much more than that much of our own data, and a kill loses at most two
// batches of work, never a file. conversion/README.md tells the order of the steps.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "FileSystemSync.h"

class DurableBatch {
 public:
  static constexpr std::int64_t kMostBytes = std::int64_t{128} << 20;

  // The outcome of one destination. inPlace: its new file was renamed into place (and its
  // data was on disk before that). error: none when it is in place and on disk; else why
  // not: with inPlace false the destination keeps its old content, with inPlace true the
  // flush that was to bring the rename to disk failed (FlushFailedInPlace), so either
  // name may be on disk.
  struct Outcome {
    bool inPlace = false;
    FileError error;
  };
  // Called once per destination when its outcome is known.
  using Done = std::function<void(const Outcome&)>;

  // mostFiles 0: as many as the open-file limit allows (RaiseFileLimitForBatch), asked at
  // the first file. sync: what flushes the file systems (a test may pass one that fails).
  explicit DurableBatch(std::size_t mostFiles = 0,
                        std::unique_ptr<FileSystemSync> sync = std::make_unique<FileSystemSync>());
  // Waits for a flush under way (it uses sync_ and the handles of flushing_), then
  // discards the destinations not yet completed, without calling their Done.
  ~DurableBatch();
  DurableBatch(const DurableBatch&) = delete;
  DurableBatch& operator=(const DurableBatch&) = delete;

  // Takes a destination whose new content (bytes long) is wholly written. A full batch
  // starts its flush, after the batch before it is put in place; a destination whose
  // temporary file has a name completes everything at once.
  void Add(std::unique_ptr<DestinationFile> destination, std::int64_t bytes, Done done);
  // Puts every destination taken in place and on disk, and calls each one's Done, in the
  // order they came. A single file by itself is committed with fsync.
  void Complete();

 private:
  struct Entry {
    std::unique_ptr<DestinationFile> destination;
    Done done;
    FileError error;  // why it could not be put in place, once that was tried
    bool inPlace;     // renamed into place
  };
  // Tells sync_ the file systems that entries lie on, just before their flush.
  void NoteFileSystems(const std::vector<Entry>& entries);
  // Starts the flush of the batch being filled, once the flush under way has returned.
  void StartFlush();
  // Waits for the flush under way, if any: the batch it brought to disk goes in place,
  // and the one whose renames it carried is reported.
  void FinishFlush();
  // Handles the outcome of a flush of the data of toPlace and the names of placed_.
  void Flushed(const FileError& flush, std::vector<Entry>& toPlace);
  // Calls Done for each entry: its own outcome, else the outcome of the flush.
  static void Report(std::vector<Entry>& entries, const FileError& flush);

  std::size_t mostFiles_;  // 0 until the first Add asks the system (RaiseFileLimitForBatch)
  // Whether a flush of a whole file system tells its errors, asked at the first Add
  // (WholeFlushReportsErrors); where it does not, each file is committed by itself.
  std::optional<bool> wholeFlushTells_;
  std::int64_t bytes_ = 0;
  std::vector<Entry> filling_;            // written; their data not yet being flushed
  std::vector<Entry> flushing_;           // their data under the flush under way
  std::vector<Entry> placed_;             // renamed; their names under the flush under way (or next)
  std::unique_ptr<FileSystemSync> sync_;  // every file system written to
  std::future<FileError> flush_;          // the flush under way, on the helper thread
};
