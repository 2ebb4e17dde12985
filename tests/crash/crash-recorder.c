// A recording block device: serves one image file through FUSE with direct I/O and logs,
// in the order they arrive, every write (offset and bytes), every discard or zeroed
// range, and every fsync as a barrier. A loop device on /image turns the block layer's
// writes and flushes into these calls.
//
//   crash-recorder IMAGE LOG MOUNTPOINT
//
// /image is the device's content; /count reads "RECORDS BARRIERS", the log's length so
// far, so that a test can stamp what it sees with the flushes that came before it. One
// thread serves every call (-s), so the log's order is the order of completion.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kWrite = 1, kZero = 2, kBarrier = 3 };

// One log record; a write's bytes follow its header.
struct Record {
  uint32_t type;
  uint32_t reserved;
  uint64_t offset;
  uint64_t length;
};

static int image = -1;
static FILE* logFile;
static uint64_t records, barriers;

static void Log(uint32_t type, uint64_t offset, uint64_t length, const void* data) {
  const struct Record record = {type, 0, offset, length};
  if (fwrite(&record, sizeof record, 1, logFile) != 1 ||
      (data && fwrite(data, 1, length, logFile) != length)) {
    // A log with a hole would prove nothing: stop at once.
    perror("crash-recorder: log");
    abort();
  }
  ++records;
  if (type == kBarrier) ++barriers;
}

static int IsImage(const char* path) { return strcmp(path, "/image") == 0; }
static int IsCount(const char* path) { return strcmp(path, "/count") == 0; }

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  memset(st, 0, sizeof *st);
  if (strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (IsCount(path)) {
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = 64;
    return 0;
  }
  if (!IsImage(path)) return -ENOENT;
  if (fstat(image, st) != 0) return -errno;
  st->st_ino = 2;
  return 0;
}

static int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                   enum fuse_readdir_flags flags) {
  (void)offset, (void)fi, (void)flags;
  if (strcmp(path, "/") != 0) return -ENOENT;
  fill(buf, ".", NULL, 0, 0);
  fill(buf, "..", NULL, 0, 0);
  fill(buf, "image", NULL, 0, 0);
  fill(buf, "count", NULL, 0, 0);
  return 0;
}

static int Open(const char* path, struct fuse_file_info* fi) {
  if (!IsImage(path) && !IsCount(path)) return -ENOENT;
  // No page cache in the kernel: every write reaches the log as the loop driver sent it.
  fi->direct_io = 1;
  return 0;
}

static int Read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  (void)fi;
  if (IsCount(path)) {
    char text[64];
    const int length = snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 "\n", records, barriers);
    if (offset >= length) return 0;
    const size_t count = (size_t)length - (size_t)offset < size ? (size_t)length - (size_t)offset : size;
    memcpy(buf, text + offset, count);
    return (int)count;
  }
  const ssize_t got = pread(image, buf, size, offset);
  return got < 0 ? -errno : (int)got;
}

static int Write(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  (void)fi;
  if (!IsImage(path)) return -EACCES;
  size_t done = 0;
  while (done < size) {
    const ssize_t put = pwrite(image, buf + done, size - done, offset + (off_t)done);
    if (put <= 0) return put < 0 ? -errno : -EIO;
    done += (size_t)put;
  }
  Log(kWrite, (uint64_t)offset, size, buf);
  return (int)size;
}

static int Fsync(const char* path, int datasync, struct fuse_file_info* fi) {
  (void)datasync, (void)fi;
  // The image itself need not reach the disk: the log is what the crash images are made
  // from, and it is read only after this program ends.
  if (IsImage(path)) Log(kBarrier, 0, 0, NULL);
  return 0;
}

static int Fallocate(const char* path, int mode, off_t offset, off_t length, struct fuse_file_info* fi) {
  (void)fi;
  if (!IsImage(path)) return -EACCES;
  // A discard (punched hole) and a zeroed range both leave zeros on this device.
  if (!(mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE))) return -EOPNOTSUPP;
  if (fallocate(image, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, length) != 0) return -errno;
  Log(kZero, (uint64_t)offset, (uint64_t)length, NULL);
  return 0;
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  (void)path, (void)size, (void)fi;
  return -EPERM;  // the device keeps its size
}

static void* Init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  conn->max_write = 1 << 20;
  cfg->direct_io = 1;
  cfg->attr_timeout = 0;
  return NULL;
}

static void Destroy(void* data) {
  (void)data;
  if (fclose(logFile) != 0) perror("crash-recorder: log");
}

static const struct fuse_operations operations = {
    .getattr = GetAttr,
    .readdir = ReadDir,
    .open = Open,
    .read = Read,
    .write = Write,
    .fsync = Fsync,
    .fallocate = Fallocate,
    .truncate = Truncate,
    .init = Init,
    .destroy = Destroy,
};

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: crash-recorder IMAGE LOG MOUNTPOINT\n");
    return 2;
  }
  image = open(argv[1], O_RDWR | O_CLOEXEC);
  logFile = fopen(argv[2], "wbe");
  if (image < 0 || !logFile) {
    perror("crash-recorder");
    return 1;
  }
  static char buffer[1 << 20];
  setvbuf(logFile, buffer, _IOFBF, sizeof buffer);
  char* fuseArgs[] = {argv[0], "-f", "-s", "-o", "fsname=crash-recorder", argv[3], NULL};
  return fuse_main(6, fuseArgs, &operations, NULL);
}
