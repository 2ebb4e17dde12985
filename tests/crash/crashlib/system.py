"""Commands, loop devices and mounts, each undone however the run ends."""
import os
import subprocess
import time

_undo = []  # what to undo, latest last: (label, function)


def run(*command, check=True, **kwargs):
    """Runs a command; its output is kept and shown only when it fails."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kwargs)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                                    result.stdout.decode(errors="replace").strip()))
    return result


def push_undo(label, function):
    _undo.append((label, function))
    return len(_undo) - 1


def pop_undo(token):
    """Runs and forgets the undo step registered as token."""
    label, function = _undo[token]
    _undo[token] = (label, None)
    if function:
        function()
    while _undo and _undo[-1][1] is None:
        _undo.pop()


def undo_all():
    """Undoes whatever is still set up, latest first; used on failure and interruption."""
    while _undo:
        label, function = _undo.pop()
        if function:
            try:
                function()
            except Exception as error:  # keep undoing the rest
                print("crash: cleanup of %s failed: %s" % (label, error), flush=True)


def attach_loop(path):
    device = run("losetup", "--find", "--show", "--direct-io=off", path).stdout.decode().strip()
    return device, push_undo("loop " + device, lambda: detach_loop(device))


def detach_loop(device):
    for _ in range(50):
        if run("losetup", "-d", device, check=False).returncode == 0:
            return
        if not run("losetup", "--list", "--noheadings", device, check=False).stdout.strip():
            return  # already gone (detached by someone else)
        time.sleep(0.1)
    raise RuntimeError("cannot detach " + device)


def mount(device, folder, fstype, options):
    command = ["mount", "-t", fstype]
    if options:
        command += ["-o", options]
    run(*command, device, folder)
    return push_undo("mount " + folder, lambda: unmount(folder))


def unmount(folder):
    for _ in range(50):
        if run("umount", folder, check=False).returncode == 0:
            return
        time.sleep(0.1)
    run("umount", "-l", folder, check=False)
    raise RuntimeError("cannot unmount " + folder)


def copy_sparse(source, destination):
    run("cp", "--sparse=always", "--reflink=never", source, destination)


def same_file(one, two):
    return run("cmp", "-s", one, two, check=False).returncode == 0


def make_folder(path):
    os.makedirs(path, exist_ok=True)
    return path
