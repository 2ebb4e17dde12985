// Preloaded into the program under test: notes the recorder's barrier count just before
// each link of a temporary name (.NAME.velmoran-XXXXXX) and just before each rename away
// from one, so that the crash test can crash exactly where a flush came between the two.
//
//   VELMORAN_CRASH_COUNT=FUSE/count VELMORAN_CRASH_MARKS=FILE LD_PRELOAD=rename-marks.so
//
// Each line of FILE is "link BARRIERS" or "rename BARRIERS".
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int IsTemporary(const char* name) { return name && strstr(name, ".velmoran-") != NULL; }

static void Mark(const char* what) {
  const char* countPath = getenv("VELMORAN_CRASH_COUNT");
  const char* marksPath = getenv("VELMORAN_CRASH_MARKS");
  if (!countPath || !marksPath) return;
  char count[64] = "";
  const int countFd = open(countPath, O_RDONLY | O_CLOEXEC);
  if (countFd >= 0) {
    const ssize_t got = read(countFd, count, sizeof count - 1);
    count[got > 0 ? got : 0] = '\0';
    close(countFd);
  }
  unsigned long long records = 0, barriers = 0;
  if (sscanf(count, "%llu %llu", &records, &barriers) != 2) return;
  char line[96];
  const int length = snprintf(line, sizeof line, "%s %llu\n", what, barriers);
  const int marksFd = open(marksPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (marksFd < 0) return;
  if (write(marksFd, line, (size_t)length) != length) {
    // A lost mark only makes the test choose its crash points less well.
  }
  close(marksFd);
}

int linkat(int oldFolder, const char* oldPath, int newFolder, const char* newPath, int flags) {
  static int (*real)(int, const char*, int, const char*, int);
  if (!real) real = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
  if (IsTemporary(newPath)) Mark("link");
  return real(oldFolder, oldPath, newFolder, newPath, flags);
}

int renameat(int oldFolder, const char* oldPath, int newFolder, const char* newPath) {
  static int (*real)(int, const char*, int, const char*);
  if (!real) real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
  if (IsTemporary(oldPath)) Mark("rename");
  return real(oldFolder, oldPath, newFolder, newPath);
}
