// Why a step of the file layer failed, as a value: a reason that the layer knows and the
// system's error number (errno on POSIX, GetLastError() on Windows). It travels up
// unchanged; the words for the user are made only at the edge: cli/Report.cpp
// (FileErrorText) for the converter, app/ for the desktop tool.
#pragma once

#include <string>
#include <utility>

enum class FileReason {
  None,                     // nothing failed
  System,                   // a system call failed: code says why
  Changed,                  // the file changed while it was being converted; left as it is
  ChangedWhileOpened,       // a device or pipe's name led to another file when it was opened
  ModeLost,                 // its set-user-ID or set-group-ID bit cannot be kept; left as it is
  OwnerLost,                // its owner and group cannot be kept (code: why)
  FlushFailedInPlace,       // the new file is in place, but flushing it failed (code: why)
  FolderFlagsUnknown,       // its folder's append-only and immutable flags cannot be read (code: why)
  SizeUnknown,              // the size of something that is not a regular file was asked for
  TooLarge,                 // 2 GiB or more, where the whole file is taken into memory
  NoMemory,                 // the memory for the whole file cannot be had
  IsFolder,                 // Windows: a folder where a file was named
  NotFolder,                // Windows: a file where a folder was named
  NoStandardInput,          // Windows: the process has no standard input
  NoStandardOutput,         // Windows: the process has no standard output
  LinkUnknown,              // Windows: whether it is a link cannot be told (code: why)
  LinkNotPlaceable,         // Windows: a link to a missing file that cannot be followed exactly (detail: why)
  FolderHandleUnsupported,  // Windows: opening a file inside an open folder
  AccessLost,               // Windows: its access list cannot be kept (code: why); left as it is
  AttributesLost,           // Windows: its hidden or system attribute cannot be kept (code: why)
  StreamsLost,              // Windows: its named streams cannot be kept (code: why); left as it is
  FolderMoved,              // its folder was moved or replaced during the conversion; left as it is
  NotRegular,               // a device or pipe named where only a file on disk is read
};

struct FileError {
  FileError() = default;
  FileError(FileReason why, int number = 0, std::string text = {})
      : reason(why), code(number), detail(std::move(text)) {}

  FileReason reason = FileReason::None;
  int code = 0;        // the system's error number, where the reason has one
  std::string detail;  // LinkNotPlaceable only: LinkTarget's account of the link
  explicit operator bool() const { return reason != FileReason::None; }
  bool operator==(const FileError&) const = default;
};

inline FileError SystemError(int code) { return {FileReason::System, code, {}}; }
