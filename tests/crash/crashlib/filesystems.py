"""The file systems under test: how each is made, mounted and checked."""
import os

from . import system

# name: (type, mkfs command, mount options, size in MiB). Discards are off so that the
# crash images need no model of what a discarded block reads back as (the recorder logs
# any that come, as zeros). mkfs.xfs refuses file systems under 300 MiB.
FILE_SYSTEMS = {
    "ext4": ("ext4", ["mkfs.ext4", "-q", "-F", "-E", "nodiscard", "-b", "4096"], "", 256),
    "ext4-noauto_da_alloc": ("ext4", ["mkfs.ext4", "-q", "-F", "-E", "nodiscard", "-b", "4096"],
                             "noauto_da_alloc", 256),
    "xfs": ("xfs", ["mkfs.xfs", "-q", "-f", "-K"], "", 320),
}


def make(name, image):
    fstype, mkfs, _, size = FILE_SYSTEMS[name]
    with open(image, "wb") as f:
        f.truncate(size << 20)
    system.run(*mkfs, image)


def mount(name, device, folder):
    fstype, _, options, _ = FILE_SYSTEMS[name]
    return system.mount(device, folder, fstype, options)


def check(name, image):
    """The file system's own check, changing nothing; returns its complaint or None."""
    fstype = FILE_SYSTEMS[name][0]
    command = ["e2fsck", "-fn", image] if fstype == "ext4" else ["xfs_repair", "-n", "-f", image]
    result = system.run(*command, check=False)
    if result.returncode == 0:
        return None
    lines = result.stdout.decode(errors="replace").strip().splitlines()
    return "%s exit %d: %s" % (command[0], result.returncode, " | ".join(lines[-4:]))


def available():
    """What is missing to run, or None."""
    for path in ("/dev/fuse", "/dev/loop-control"):
        if not os.path.exists(path):
            return path + " is missing"
    if os.geteuid() != 0:
        return "it needs root (loop devices and mounts)"
    if system.run("losetup", "--find", check=False).returncode != 0:
        return "no free loop device"
    return None
