"""Which crash states to check: a barrier k, and which 4 KiB pieces of the writes
between barrier k and k+1 reached the disk besides everything before k."""
import random

SUBSETS = 2  # seeded random subsets per barrier


def variants(pieces, rng):
    """The crash states of one window, as (name, pieces kept): none of the pieces,
    random subsets, an in-order prefix, all but one; without repeats and without 'all',
    which is the next barrier's 'none'."""
    count = len(pieces)
    chosen = [("none", [])]
    if count > 1:
        for number in range(SUBSETS):
            kept = [piece for piece in pieces if rng.random() < 0.5]
            chosen.append(("subset%d" % (number + 1), kept))
        chosen.append(("prefix", pieces[:rng.randrange(1, count)]))
        left_out = rng.randrange(count)
        chosen.append(("all-but-one", pieces[:left_out] + pieces[left_out + 1:]))
    unique, seen = [], set()
    for name, kept in chosen:
        key = tuple(piece[3] for piece in kept)
        if len(kept) < count and key not in seen:
            seen.add(key)
            unique.append((name, kept))
    return unique


def windows(trace, stamps, budget):
    """Up to budget barriers to crash at, in order: those where the run said a file was
    on disk first, then spread evenly over the rest; only windows that hold writes."""
    candidates = [k for k in range(len(trace.barriers) + 1) if trace.window(k)]
    if len(candidates) <= budget:
        return candidates
    chosen = set()
    stamped = sorted({min(k for k in candidates if k >= stamp) for stamp in stamps
                      if any(k >= stamp for k in candidates)})
    for k in spread(stamped, budget // 2):
        chosen.add(k)
    rest = [k for k in candidates if k not in chosen]
    for k in spread(rest, budget - len(chosen)):
        chosen.add(k)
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


def plan(trace, stamps, budget, seed):
    """The crash states to check, at most about budget of them: [(k, name, pieces)]."""
    rng = random.Random(seed)
    per_window = 3 + SUBSETS
    states = []
    for k in windows(trace, stamps, max(1, budget // per_window)):
        for name, kept in variants(trace.pieces(k), rng):
            states.append((k, name, kept))
    return states
