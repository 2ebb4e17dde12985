"""A recorded run: the file system on a loop device over the FUSE recorder."""
import os
import subprocess
import time

from . import filesystems, system


class Recorded:
    """Sets up the file system with its starting content, then records one run on it.

    folder holds image (the device), base (the image before recording) and log."""

    def __init__(self, recorder, folder, fs):
        self.recorder, self.folder, self.fs = recorder, folder, fs
        self.image = os.path.join(folder, "image")
        self.base = os.path.join(folder, "base")
        self.log = os.path.join(folder, "log")
        self.fuse = system.make_folder(os.path.join(folder, "fuse"))
        self.root = system.make_folder(os.path.join(folder, "mnt"))
        self._undo = []

    def populate(self, fill):
        """Makes the file system and lets fill(root) write its starting content, unrecorded."""
        filesystems.make(self.fs, self.image)
        device, loop = system.attach_loop(self.image)
        mounted = filesystems.mount(self.fs, device, self.root)
        try:
            fill(self.root)
        finally:
            system.pop_undo(mounted)
            system.pop_undo(loop)
        system.copy_sparse(self.image, self.base)

    def start(self):
        """Mounts the file system through the recorder; everything from here is logged."""
        process = subprocess.Popen([self.recorder, self.image, self.log, self.fuse],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   # Out of the terminal's reach: Ctrl-C must leave the device
                                   # up until the file system on it is unmounted.
                                   start_new_session=True)
        self._undo.append(system.push_undo("recorder", lambda: self._stop_recorder(process)))
        count = os.path.join(self.fuse, "count")
        for _ in range(100):
            if os.path.exists(count) or process.poll() is not None:
                break
            time.sleep(0.05)
        if not os.path.exists(count):
            raise RuntimeError("the recorder did not start: " + process.stderr.read().decode(errors="replace"))
        device, loop = system.attach_loop(os.path.join(self.fuse, "image"))
        self._undo.append(loop)
        self._undo.append(filesystems.mount(self.fs, device, self.root))

    def stop(self):
        """Unmounts, detaches and ends the recorder, which closes the log."""
        while self._undo:
            system.pop_undo(self._undo.pop())

    def _stop_recorder(self, process):
        system.run("fusermount3", "-u", self.fuse, check=False)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        if process.returncode != 0:
            raise RuntimeError("the recorder ended with %d: %s" % (
                process.returncode, process.stderr.read().decode(errors="replace")))

    def counts(self):
        """(records, barriers) logged so far."""
        with open(os.path.join(self.fuse, "count"), "rb", buffering=0) as f:
            records, barriers = f.read().split()
        return int(records), int(barriers)
