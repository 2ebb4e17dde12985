"""The runs recorded: the converter's forms, EnDecodeFile, kills, and reference writers."""
import os

from . import content, stamped
from .expect import convert

# Crash states per run, as (flush points, of which also torn): fewer where each image
# holds 3,000 files to read.
HEAVY, LIGHT, WRITER = (6, 2), (12, 4), (16, 3)
# SRC DST: its files are few, and a single file's one flush is checked at every flush
# point of a quiet run (about 50).
SINGLE = (48, 16)

WRITER_MODES = ["in-place-without-fsync", "rename-without-fsync", "rename-before-fsync",
                "verbose-before-fsync", "correct"]


class Workload:
    """fill(root, expectation, rng) writes the starting content; act(recorded,
    expectation, rng) runs on the recorded mount and adds the stamps."""

    def __init__(self, name, fill, act, budget, must_fail=False):
        self.name, self.fill, self.act, self.budget, self.must_fail = name, fill, act, budget, must_fail


def _expect_all_named(expectation, named, count):
    expectation.stamps += named
    if len({path for _, path in named}) != count:
        raise RuntimeError("the run named %d files as done, not %d" % (len(named), count))


def tree_in_place(tools, small=3000, large=3):
    def fill(root, expectation, rng):
        for path, old in content.tree(root, "tree", rng, small, large).items():
            expectation.convert(path, old)

    def act(recorded, expectation, rng):
        _, lines = stamped.run(recorded, [tools.converter, "-v", "-i", "-r", "tree"], marks=tools.marks)
        _expect_all_named(expectation, stamped.named_on_disk(lines), small + large)
    return Workload("-v -i -r tree", fill, act, HEAVY)


def tree_into_folder(tools, small=3000, large=3):
    def fill(root, expectation, rng):
        for path, old in content.tree(root, "tree", rng, small, large).items():
            expectation.fixed(path, old)
            expectation.output(os.path.join("out", path), convert(old))
        os.makedirs(os.path.join(root, "out"))

    def act(recorded, expectation, rng):
        _, lines = stamped.run(recorded, [tools.converter, "-v", "-o", "out", "-r", "tree"], marks=tools.marks)
        _expect_all_named(expectation, stamped.named_on_disk(lines), small + large)
    return Workload("-v -o out -r tree", fill, act, HEAVY)


def source_to_destination(tools):
    # (source, old destination; None: none yet), the last a 4 KiB file over one of 4 KiB
    sizes = [(5000, 70000), (300 << 10, 4096), (3 << 20, 1 << 20), (20000, None), (4096, 4096)]

    def fill(root, expectation, rng):
        for number, (size, old_size) in enumerate(sizes):
            source = content.data(rng, size)
            content.write(root, "pair%d/source.dat" % number, source)
            expectation.fixed("pair%d/source.dat" % number, source)
            if old_size is None:
                expectation.output("pair%d/destination.dat" % number, convert(source))
                continue
            old = content.data(rng, old_size)
            content.write(root, "pair%d/destination.dat" % number, old)
            expectation.convert("pair%d/destination.dat" % number, old, convert(source))
        os.makedirs(os.path.join(root, "flushes"))
        expectation.ignore("flushes")

    def act(recorded, expectation, rng):
        for number in range(len(sizes)):
            _, lines = stamped.run(recorded, [tools.converter, "-v", "pair%d/source.dat" % number,
                                              "pair%d/destination.dat" % number], marks=tools.marks)
            _expect_all_named(expectation, stamped.named_on_disk(lines), 1)
        _compare_flushes(tools, recorded, expectation, "pair%d" % (len(sizes) - 1))
    return Workload("SRC DST", fill, act, SINGLE)


def _compare_flushes(tools, recorded, expectation, pair):
    """A small file by itself costs the device no more flushes than one fsync'd write of
    it (dd conv=fsync) on a file system with one ordered log (ext4 with a journal, xfs).
    The pair is converted again (its destination is the same either way); the fewest
    barriers of three tries count, as a journal's timer may commit on its own once."""
    def barriers(action):
        fewest = None
        for attempt in range(3):
            before = recorded.counts()[1]
            action(attempt)
            added = recorded.counts()[1] - before
            fewest = added if fewest is None else min(fewest, added)
        return fewest

    def fsynced_write(attempt):
        with open(os.path.join(recorded.root, pair, "source.dat"), "rb") as source:
            data = source.read()
        fd = os.open(os.path.join(recorded.root, "flushes", "copy%d" % attempt), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            os.write(fd, data)
            os.fsync(fd)
        finally:
            os.close(fd)

    ours = barriers(lambda _: stamped.run(recorded, [tools.converter, pair + "/source.dat",
                                                     pair + "/destination.dat"]))
    reference = barriers(fsynced_write)
    expectation.notes.append("4 KiB SRC DST: %d barriers; an fsync'd write of it: %d" % (ours, reference))
    if expectation.quiet and ours > reference:
        raise RuntimeError("4 KiB SRC DST made %d barriers, an fsync'd write of it %d" % (ours, reference))


def large_in_place(tools):
    def fill(root, expectation, rng):
        old = content.data(rng, 64 << 20)
        content.write(root, "large/64MiB.dat", old)
        expectation.convert("large/64MiB.dat", old)

    def act(recorded, expectation, rng):
        _, lines = stamped.run(recorded, [tools.converter, "-v", "-i", "large/64MiB.dat"], marks=tools.marks)
        _expect_all_named(expectation, stamped.named_on_disk(lines), 1)
    return Workload("-v -i 64MiB", fill, act, (8, 2))


def endecode_file(tools):
    sizes = [9000, 6 << 20]

    def fill(root, expectation, rng):
        for number, size in enumerate(sizes):
            old = content.data(rng, size)
            content.write(root, "desktop/file%d.dat" % number, old)
            expectation.convert("desktop/file%d.dat" % number, old)

    def act(recorded, expectation, rng):
        for number in range(len(sizes)):
            path = "desktop/file%d.dat" % number
            _, lines = stamped.run(recorded, [tools.driver, path, path], marks=tools.marks)
            if [line for _, line in lines] != ["En/Decoding Succesful.."]:
                raise RuntimeError("EnDecodeFile said %r" % lines)
            expectation.stamps.append((lines[0][0], path))
    return Workload("EnDecodeFile in place", fill, act, LIGHT)


def killed(tools, parts=4, small=3000, large=4):
    """The tree in parts, each converted by a run killed with SIGKILL at a seeded moment:
    half of them at a time, the others once a seeded number of temporary names were
    linked (in the renames, however fast the machine)."""
    def fill(root, expectation, rng):
        for part in range(parts):
            files = content.tree(root, "tree/p%d" % part, rng, small // parts, large // parts)
            for path, old in files.items():
                expectation.convert(path, old)

    def act(recorded, expectation, rng):
        moments = []
        for part in range(parts):
            command = [tools.converter, "-v", "-i", "-r", "tree/p%d" % part]
            if part % 2:
                links = rng.randint(1, small // parts)
                status, lines = stamped.run(recorded, command, marks=tools.marks, kill_at_link=links)
                moment = "link %d" % links
            else:
                seconds = rng.uniform(0.03, 0.45)
                status, lines = stamped.run(recorded, command, kill_after=seconds, marks=tools.marks)
                moment = "%.2fs" % seconds
            expectation.stamps += stamped.named_on_disk(lines)
            moments.append(moment + (" killed" if status else " (ended before)"))
        expectation.notes.append("kills at %s; %d files named as done" % (", ".join(moments), len(expectation.stamps)))
    return Workload("SIGKILL -v -i -r", fill, act, HEAVY)


def reference_writer(tools, mode, small=200):
    def fill(root, expectation, rng):
        for path, old in content.tree(root, "tree", rng, small, 0).items():
            expectation.convert(path, old)

    def act(recorded, expectation, rng):
        paths = sorted(path for path, entry in expectation.files.items() if entry[0] == "convert")
        _, lines = stamped.run(recorded, ["python3", tools.writer, mode] + paths)
        expectation.stamps += stamped.named_on_disk(lines)
    return Workload("writer " + mode, fill, act, WRITER, must_fail=mode != "correct")


def convert(data):
    from .expect import convert
    return convert(data)


def converter_workloads(tools):
    return [tree_in_place(tools), tree_into_folder(tools), source_to_destination(tools),
            large_in_place(tools), endecode_file(tools)]
