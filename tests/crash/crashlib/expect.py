"""What every crash image must show, and the check of one mounted image."""
import hashlib
import os
import re

_LOWER = bytes(range(ord("a"), ord("z") + 1))
_UPPER = bytes(range(ord("A"), ord("Z") + 1))
_HIGH = bytes(range(0xB0, 0xC0))
# The converter's substitution, written out independently of it: each range mirrored.
TABLE = bytes.maketrans(_LOWER + _UPPER + _HIGH, _LOWER[::-1] + _UPPER[::-1] + _HIGH[::-1])
# The converter's temporary names: .NAME.velmoran-XXXXXX
TEMPORARY = re.compile(r"^\.(.+)\.velmoran-[A-Za-z0-9]{6}$", re.S)
SYSTEM_NAMES = {"lost+found"}


def convert(data):
    return data.translate(TABLE)


def digest(data):
    return hashlib.blake2b(data, digest_size=16).digest()


class Expectation:
    """files: path -> (kind, old digest, new digest, old size, new size), with kind
    'convert' (wholly old or wholly new), 'output' (absent or wholly new) or 'fixed'
    (unchanged); stamps: (barriers, path), a file the run said was on disk once that
    many barriers had come."""

    def __init__(self):
        self.files, self.folders, self.ignored, self.stamps = {}, set(), set(), []
        self.notes = []  # what the run did, for the report
        self.marks = set()  # barriers after which a temporary name may stand
        self.quiet = False  # no other program flushes during the run (no fsync noise)

    def add_folder(self, path):
        while path and path not in self.folders:
            self.folders.add(path)
            path = os.path.dirname(path)

    def _add(self, path, kind, old, new):
        self.add_folder(os.path.dirname(path))
        self.files[path] = (kind, old and digest(old), new and digest(new),
                            old and len(old), new and len(new))

    def convert(self, path, old, new=None):
        self._add(path, "convert", old, convert(old) if new is None else new)

    def output(self, path, new):
        self._add(path, "output", None, new)

    def fixed(self, path, data):
        self._add(path, "fixed", data, data)

    def ignore(self, folder):
        """A folder that another program changes all along: not checked."""
        self.add_folder(folder)
        self.ignored.add(folder)

    def check(self, root, barrier):
        """The broken invariants in the image mounted at root, crashed after barrier, and
        the converter's leftover temporary names in it (for the next walk to remove)."""
        problems, leftovers, found = [], [], set()
        on_disk = {path for stamp, path in self.stamps if stamp <= barrier}
        for folder, subfolders, names in os.walk(root):
            relative = os.path.relpath(folder, root)
            relative = "" if relative == "." else relative
            if relative in self.ignored:
                subfolders[:] = []
                continue
            for name in sorted(subfolders):
                path = os.path.join(relative, name)
                if path in SYSTEM_NAMES:
                    subfolders.remove(name)
                elif path not in self.folders:
                    problems.append("%s: stray folder" % path)
            for name in names:
                path = os.path.join(relative, name)
                leftover = TEMPORARY.match(name)
                if path in self.files:
                    found.add(path)
                    problems += self._check_file(os.path.join(root, path), path, path in on_disk)
                elif leftover and os.path.join(relative, leftover.group(1)) in self.files:
                    leftovers.append(path)
                else:
                    problems.append("%s: stray name" % path)
        for path, (kind, *_) in self.files.items():
            if path not in found and kind != "output":
                problems.append("%s: missing" % path)
            elif path not in found and path in on_disk:
                problems.append("%s: missing, though named as on disk" % path)
        return problems, leftovers

    def _check_file(self, full, path, on_disk):
        kind, old, new, old_size, new_size = self.files[path]
        with open(full, "rb") as f:
            data = f.read()
        found = digest(data)
        state = "old" if found == old else "new" if found == new else None
        if state is None:
            if len(data) == 0:
                return ["%s: empty" % path]
            if len(data) not in (old_size, new_size):
                return ["%s: %d bytes, neither old (%s) nor new (%s)" % (path, len(data), old_size, new_size)]
            return ["%s: mixed content, neither wholly old nor wholly new" % path]
        if state == "old" and kind != "fixed" and on_disk:
            return ["%s: old, though the run named it as on disk" % path]
        if kind == "fixed" and state != "old":
            return ["%s: changed, though not part of the conversion" % path]
        return []
