"""The recorder's calibration: a write without fsync adds no barrier; fsync, fdatasync
and syncfs each add at least one."""
import ctypes
import os

_libc = ctypes.CDLL(None, use_errno=True)


def _syncfs(fd):
    if _libc.syncfs(fd) != 0:
        raise OSError(ctypes.get_errno(), "syncfs")


def calibrate(recorded, folder):
    """Raises when the device does not see the flushes as barriers."""
    fd = os.open(os.path.join(recorded.root, folder, "calibration"), os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        # A journal's timer may commit on its own once; three times running it does not.
        for attempt in range(3):
            before = recorded.counts()[1]
            os.pwrite(fd, b"\1" * 8192, 0)
            if recorded.counts()[1] == before:
                break
        else:
            raise RuntimeError("calibration: a write without fsync added a barrier")
        # Each flush follows new blocks. After an overwrite alone, xfs's syncfs (this
        # kernel) writes the data but, with nothing in its log to force, may not flush
        # the device at all; fsync and fdatasync flush it either way.
        for number, (name, flush) in enumerate((("fsync", os.fsync), ("fdatasync", os.fdatasync),
                                               ("syncfs", _syncfs))):
            os.pwrite(fd, bytes([len(name)]) * 8192, 8192 * (number + 1))
            before = recorded.counts()[1]
            flush(fd)
            if recorded.counts()[1] <= before:
                raise RuntimeError("calibration: %s added no barrier" % name)
    finally:
        os.close(fd)
