"""Runs a program on the recorded file system, stamping each line it prints with the
number of barriers the recorder had seen when the line arrived."""
import os
import selectors
import signal
import subprocess
import time


def run(recorded, command, kill_after=None, marks=None, kill_at_link=None):
    """Runs command in the mounted root; returns (exit status, [(barriers, line)]).
    With kill_after (seconds), or kill_at_link (the number of temporary names linked,
    which needs marks), SIGKILL ends it then if it is still running; only lines printed
    whole before that count. With marks (the rename-marks library), the program notes
    the barriers around its temporary names in recorded.folder/marks."""
    env = dict(os.environ)
    if marks:
        env.update({"LD_PRELOAD": marks, "VELMORAN_CRASH_COUNT": os.path.join(recorded.fuse, "count"),
                    "VELMORAN_CRASH_MARKS": os.path.join(recorded.folder, "marks"),
                    # The sanitizer's runtime need not come first for this library.
                    "ASAN_OPTIONS": env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"})
    process = subprocess.Popen(command, cwd=recorded.root, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    deadline = None if kill_after is None else time.monotonic() + kill_after
    links = Links(os.path.join(recorded.folder, "marks")) if kill_at_link else None
    lines, pending, errors = [], b"", b""
    while True:
        timeout = 0.001 if links else None if deadline is None else max(0.0, deadline - time.monotonic())
        ready = selector.select(timeout)
        if (links and links.count() >= kill_at_link) or (deadline and time.monotonic() >= deadline):
            process.send_signal(signal.SIGKILL)
            deadline = links = None
        if not ready:
            continue
        chunk = os.read(process.stdout.fileno(), 65536)
        if not chunk:
            break
        # Read after the line came: the count can only be later than the line, which
        # weakens the check and never makes it fail a correct program.
        barriers = recorded.counts()[1]
        pending += chunk
        *whole, pending = pending.split(b"\n")
        lines += [(barriers, line.decode(errors="replace")) for line in whole]
    errors = process.stderr.read()
    status = process.wait()
    killing = kill_after is not None or kill_at_link is not None
    if status not in (0, -signal.SIGKILL) or (not killing and status != 0):
        raise RuntimeError("%s exit %d: %s" % (" ".join(command), status, errors.decode(errors="replace").strip()))
    return status, lines


class Links:
    """Counts the temporary names linked so far, from the marks file as it grows."""

    def __init__(self, path):
        self.path, self.seen, self.read = path, 0, 0

    def count(self):
        if os.path.exists(self.path):
            with open(self.path, "rb") as f:
                f.seek(self.read)
                more = f.read()
            whole = more[:more.rfind(b"\n") + 1]
            self.read += len(whole)
            self.seen += whole.count(b"link ")
        return self.seen


def temporary_name_windows(recorded):
    """The barriers after which a temporary name may be on disk without its rename (those
    that came between a link and the following rename, or the end after a kill), the
    number of names linked, and how many of them saw such a barrier."""
    path, windows, linked, names, flushed = os.path.join(recorded.folder, "marks"), set(), None, 0, 0
    if not os.path.exists(path):
        return windows, 0, 0
    with open(path) as f:
        for what, barriers in (line.split() for line in f):
            if what == "link":
                if linked is not None:  # a killed run's name, never renamed
                    windows.add(linked + 1)
                    flushed += 1
                linked, names = int(barriers), names + 1
            elif linked is not None:
                windows.update(range(linked + 1, int(barriers) + 1))
                flushed += int(barriers) > linked
                linked = None
    if linked is not None:
        windows.add(linked + 1)
        flushed += 1
    return windows, names, flushed


def named_on_disk(lines):
    """The destinations named by the converter's -v lines: [(barriers, path)]."""
    named = []
    for barriers, line in lines:
        if " -> " in line:
            destination = line.split(" -> ", 1)[1].split(": ", 1)[0]
            named.append((barriers, os.path.normpath(destination)))
    return named


class Noise:
    """Another program rewriting and fsyncing a file on the same file system all along,
    so that journal commits land between the steps of the program under test."""

    def __init__(self, script, folder):
        self.process = subprocess.Popen(["python3", script, folder])

    def stop(self):
        self.process.terminate()
        if self.process.wait() not in (0, -signal.SIGTERM):
            raise RuntimeError("fsync-noise failed")
