"""Crash images made from a recorded run, each mounted, checked and checked again by the
file system's own check."""
import os
import subprocess
import time

from . import filesystems, states, system


class Checker:
    """Checks crash images of one recorded run against its expectation."""

    def __init__(self, recorded, trace, expectation, converter):
        self.recorded, self.trace, self.expectation = recorded, trace, expectation
        self.converter = converter
        self.scratch = os.path.join(recorded.folder, "crash")
        self.leftover_states = 0

    def check_states(self, planned):
        """[(state name, problems)] for each planned state, in order of barrier."""
        durable = os.path.join(self.recorded.folder, "durable")
        system.copy_sparse(self.recorded.base, durable)
        results, done = [], 0
        fd = os.open(durable, os.O_RDWR)
        try:
            for k, name, kept in planned:
                end = self.trace.barriers[k - 1] + 1 if k else 0
                self.trace.apply(fd, self.trace.records[done:end])
                done = max(done, end)
                system.copy_sparse(durable, self.scratch)
                crash = os.open(self.scratch, os.O_RDWR)
                try:
                    self.trace.apply(crash, kept)
                finally:
                    os.close(crash)
                results.append(("barrier %d %s" % (k, name), self.check_image(k)))
        finally:
            os.close(fd)
            os.unlink(durable)
        return results

    def check_final(self):
        system.copy_sparse(self.recorded.image, self.scratch)
        return self.check_image(len(self.trace.barriers) + 1)

    def check_image(self, barrier):
        """The broken invariants of the image at self.scratch, crashed after barrier."""
        fs, root = self.recorded.fs, self.recorded.root
        device, loop = system.attach_loop(self.scratch)
        try:
            try:
                mounted = filesystems.mount(fs, device, root)
            except RuntimeError as error:
                return ["does not mount: %s" % error]
            try:
                problems, leftovers = self.expectation.check(root, barrier)
                problems += self.remove_leftovers(leftovers)
            finally:
                system.pop_undo(mounted)
        finally:
            system.pop_undo(loop)
        complaint = filesystems.check(fs, self.scratch)
        return problems + ([complaint] if complaint else [])

    def remove_leftovers(self, leftovers):
        """A leftover temporary name is allowed only if the converter's next walk of its
        folder removes it (every file here is binary, so --to plain changes nothing else)."""
        if not leftovers:
            return []
        self.leftover_states += 1
        # The walk takes only a temporary file unwritten for some minutes for a leftover (a
        # running conversion's lock may not reach it); the machine comes back from a power
        # loss later than that.
        an_hour_ago = time.time() - 3600
        for path in leftovers:
            os.utime(os.path.join(self.recorded.root, path), (an_hour_ago, an_hour_ago), follow_symlinks=False)
        folders = sorted({os.path.dirname(path) for path in leftovers})
        result = subprocess.run([self.converter, "--to", "plain", "-i", "-r"] + folders,
                                cwd=self.recorded.root, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        problems = ["%s: leftover not removed by the next walk" % path for path in leftovers
                    if os.path.lexists(os.path.join(self.recorded.root, path))]
        if result.returncode != 0:
            problems.append("the walk removing leftovers failed: %s" % result.stderr.decode(errors="replace"))
        return problems


def plan(trace, expectation, budget, seed):
    """budget: (flush points, of which torn) to check."""
    return states.plan(trace, [stamp for stamp, _ in expectation.stamps], expectation.marks, budget[0], budget[1],
                       seed)
