"""The recorder's log: writes, zeroed ranges and barriers, in the order they came."""
import mmap
import os
import struct

WRITE, ZERO, BARRIER = 1, 2, 3
_HEADER = struct.Struct("<IIQQ")
PIECE = 4096  # the unit a crash keeps or loses


class Trace:
    """records: (type, device offset, length, data offset in the log) in log order;
    barriers: the index in records of each barrier."""

    def __init__(self, path):
        self._file = open(path, "rb")
        size = os.fstat(self._file.fileno()).st_size
        self._data = mmap.mmap(self._file.fileno(), size, prot=mmap.PROT_READ) if size else b""
        self.records, self.barriers = [], []
        at = 0
        while at < size:
            kind, _, offset, length = _HEADER.unpack_from(self._data, at)
            at += _HEADER.size
            if kind == BARRIER:
                self.barriers.append(len(self.records))
            self.records.append((kind, offset, length, at))
            if kind == WRITE:
                at += length
        if at != size:
            raise RuntimeError("the log ends inside a record")

    def close(self):
        if isinstance(self._data, mmap.mmap):
            self._data.close()
        self._file.close()

    def apply(self, fd, records):
        """Writes the given records (in their order) onto the image open as fd."""
        for kind, offset, length, data in records:
            if kind == WRITE:
                os.pwrite(fd, self._data[data:data + length], offset)
            elif kind == ZERO:
                os.pwrite(fd, bytes(length), offset)

    def window(self, k):
        """The records after barrier k (0: from the start) up to the next barrier."""
        start = 0 if k == 0 else self.barriers[k - 1] + 1
        end = self.barriers[k] if k < len(self.barriers) else len(self.records)
        return self.records[start:end]

    def pieces(self, k):
        """Window k cut into 4 KiB pieces, each a record of its own, in order."""
        cut = []
        for kind, offset, length, data in self.window(k):
            for start in range(0, length, PIECE):
                size = min(PIECE, length - start)
                cut.append((kind, offset + start, size, data + start))
        return cut
