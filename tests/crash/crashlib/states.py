"""Which crash states to check: a barrier k, and which 4 KiB pieces of the writes
between barrier k and k+1 reached the disk besides everything before k."""
import random

SUBSETS = 2  # seeded random subsets per barrier


def variants(pieces, rng):
    """The crash states of one window beyond 'none', as (name, pieces kept): random
    subsets, an in-order prefix, all but one; without repeats and without 'all', which is
    the next barrier's 'none'."""
    count = len(pieces)
    if count < 2:
        return []
    chosen = []
    for number in range(SUBSETS):
        chosen.append(("subset%d" % (number + 1), [piece for piece in pieces if rng.random() < 0.5]))
    chosen.append(("prefix", pieces[:rng.randrange(1, count)]))
    left_out = rng.randrange(count)
    chosen.append(("all-but-one", pieces[:left_out] + pieces[left_out + 1:]))
    unique, seen = [], {()}
    for name, kept in chosen:
        key = tuple(piece[3] for piece in kept)
        if len(kept) < count and key not in seen:
            seen.add(key)
            unique.append((name, kept))
    return unique


def windows(trace, stamps, count):
    """Up to count barriers to crash at, in order, among those followed by writes: the
    first at or after each point where the run said a file was on disk, then spread
    evenly over the rest."""
    candidates = [k for k in range(len(trace.barriers) + 1) if trace.window(k)]
    if len(candidates) <= count:
        return candidates
    stamped = sorted({next(k for k in candidates if k >= stamp) for stamp in stamps
                      if stamp <= candidates[-1]})
    chosen = set(spread(stamped, count // 2))
    chosen.update(spread([k for k in candidates if k not in chosen], count - len(chosen)))
    return sorted(chosen)


def spread(items, count):
    """count items evenly spaced over items, first and last included."""
    if count <= 0 or not items:
        return []
    if count >= len(items):
        return list(items)
    if count == 1:
        return [items[-1]]
    return [items[round(i * (len(items) - 1) / (count - 1))] for i in range(count)]


def plan(trace, stamps, flush_points, torn_windows, seed):
    """The crash states to check, [(k, name, pieces kept)] in order of k: each of up to
    flush_points barriers as it stands ('none'), and at up to torn_windows of them also
    the partial states of the writes that follow."""
    rng = random.Random(seed)
    at = windows(trace, stamps, flush_points)
    torn = set(spread(at, torn_windows))
    states = []
    for k in at:
        states.append((k, "none", []))
        if k in torn:
            states += [(k, name, kept) for name, kept in variants(trace.pieces(k), rng)]
    return states
