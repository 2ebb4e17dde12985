"""Starting content: seeded trees of files, recorded in the expectation as written."""
import os
import random


def data(rng, size):
    """size seeded bytes; the first is NUL, so the converter's --to takes the file (old or
    new) as binary and a later walk only removes leftovers."""
    return b"\0" + rng.randbytes(size - 1)


def write(root, path, content):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(content)


def tree(root, folder, rng, small, large):
    """small files of 1-20 KiB over nested folders and large files of 1-8 MiB under
    folder; returns {path: content}."""
    files = {}
    for number in range(small):
        path = os.path.join(folder, "d%02d" % (number % 30), "s%d" % (number % 3), "f%04d.dat" % number)
        files[path] = data(rng, rng.randint(1024, 20 * 1024))
    for number in range(large):
        files[os.path.join(folder, "big%d.dat" % number)] = data(rng, rng.randint(1 << 20, 8 << 20))
    for path, content in files.items():
        write(root, path, content)
    return files


def bystanders(root, expectation, rng):
    """Files no workload touches, and the folder of the fsync-noise program."""
    for number in range(20):
        content = data(rng, rng.randint(1024, 20 * 1024))
        write(root, "keep/k%02d.dat" % number, content)
        expectation.fixed("keep/k%02d.dat" % number, content)
    os.makedirs(os.path.join(root, "noise"))
    expectation.ignore("noise")


def seeded(name, seed):
    return random.Random("%s/%d" % (name, seed))
