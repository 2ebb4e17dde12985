// The converter's words for each reason of the file layer (FileError.h), exactly as the
// file layer wrote them when it still made them itself: users' scripts match these lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "Report.h"

namespace {

// A default FileError gives the empty text; a reason that carries an errno ends with std::strerror
// of it after a colon, a reason with its own message gives that message as it stands, and IsFolder
// and NotFolder give fixed words whatever the C library says.
TEST(FileErrorText, EachReasonKeepsItsWords) {
  // The strerror texts come from the running C library, so these expected lines follow the
  // platform's wording and are not fixed English.
  const std::string eio = std::strerror(EIO);
  struct Case {
    FileError error;
    std::string text;
  };
  // Each case pairs a FileError, built from a reason, an optional errno and an optional message,
  // with the exact line FileErrorText must return.
  const Case cases[] = {
      {{}, ""},
      {SystemError(EISDIR), std::strerror(EISDIR)},
      {{FileReason::Changed}, "changed while it was being converted; left as it is"},
      {{FileReason::ChangedWhileOpened}, "changed while it was being opened; nothing written"},
      {{FileReason::ModeLost}, "its set-user-ID or set-group-ID bit cannot be kept; left as it is"},
      {{FileReason::OwnerLost, EPERM},
       std::string("its owner and group cannot be kept: ") + std::strerror(EPERM)},
      {{FileReason::FlushFailedInPlace, EIO}, "in place, but flushing it failed: " + eio},
      {{FileReason::FolderFlagsUnknown, EIO},
       "its folder's flags (append-only, immutable) cannot be read: " + eio},
      {{FileReason::SizeUnknown}, "size unknown: not a regular file"},
      {{FileReason::TooLarge}, "2 GiB or more: too large to take into memory whole"},
      {{FileReason::NoMemory}, "not enough memory to take it in whole"},
      {{FileReason::IsFolder}, "Is a directory"},
      {{FileReason::NotFolder}, "Not a directory"},
      {{FileReason::NoStandardInput}, "no standard input"},
      {{FileReason::NoStandardOutput}, "no standard output"},
      {{FileReason::LinkUnknown, EIO}, "cannot tell whether it is a link: " + eio},
      {{FileReason::LinkNotPlaceable, 0, "the link leads to x, which is missing"},
       "the link leads to x, which is missing"},
      {{FileReason::FolderHandleUnsupported},
       "opening a file inside an open folder is not supported on Windows"},
  };
  // The reason's number names the failing case, since the expected text alone may be empty.
  for (const Case& c : cases) EXPECT_EQ(FileErrorText(c.error), c.text) << static_cast<int>(c.error.reason);
}

}  // namespace
