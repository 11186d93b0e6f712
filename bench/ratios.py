#!/usr/bin/env python3
"""Prints each benchmark goal with its measured ratio, from Google Benchmark JSON files."""
import json
import statistics
import sys

# (name, numerator, denominator, limit): the goal is numerator / denominator <= limit.
# A term is a benchmark name (its time), "name:counter" (a counter the benchmark
# reports, such as a baseline it timed in the same iterations), or a pair (a, b)
# that stands for a / b, so a growth can be judged against a baseline's own
# growth in the same run.
GOALS = [
    ("update dispatch vs plain virtual calls", "BM_UpdateDispatch/10000", "BM_VirtualCallBaseline/10000", 1.5),
    ("frame with 100,000 waiting sequences vs none", "BM_WaitingSequences/100000", "BM_WaitingSequences/0", 1.2),
    ("trigger step vs Bullet alone, 250 shells", "BM_TriggerStep/250/manual_time", "BM_TriggerStep/250/manual_time:bullet_step", 1.25),
    ("trigger step vs Bullet alone, 1000 shells", "BM_TriggerStep/1000/manual_time", "BM_TriggerStep/1000/manual_time:bullet_step", 1.25),
    ("trigger step vs Bullet alone, 4000 shells", "BM_TriggerStep/4000/manual_time", "BM_TriggerStep/4000/manual_time:bullet_step", 1.25),
    ("trigger step growth 250 -> 4000 shells vs Bullet's own growth",
     ("BM_TriggerStep/4000/manual_time", "BM_TriggerStep/250/manual_time"), ("BM_TriggerStep/4000/manual_time:bullet_step", "BM_TriggerStep/250/manual_time:bullet_step"), 1.1),
    ("scene load with references vs without, 10,000 objects", "BM_SceneLoad/refs/10000/iterations:3/manual_time", "BM_SceneLoad/plain/10000/iterations:3/manual_time", 1.5),
    ("scene load 30,000 vs 3 x 10,000 objects", "BM_SceneLoad/plain/30000/iterations:3/manual_time", "BM_SceneLoad/plain/10000/iterations:3/manual_time", 3.6),
    ("longest frame of an asynchronous load vs the synchronous load", "BM_AsyncLoadWorstFrame/10000/iterations:3/manual_time", "BM_SceneLoad/refs/10000/iterations:3/manual_time", 0.1),
    ("frame with 100,000 delayed destroys vs none", "BM_DelayedDestroy/100000/iterations:300/manual_time", "BM_DelayedDestroy/0/iterations:300/manual_time", 1.2),
    ("1,000 spawns and destroys among 10,000 roots vs none", "BM_SpawnDestroy/roots/10000/iterations:100/manual_time", "BM_SpawnDestroy/roots/0/iterations:100/manual_time", 1.2),
]


def value(term, times):
    """The measured time of a benchmark name, or the ratio a / b of a pair; None if unmeasured."""
    if isinstance(term, str):
        return times.get(term)
    a, b = (value(t, times) for t in term)
    return None if a is None or b is None or b == 0 else a / b


def counter_terms(term):
    """The "name:counter" terms a goal reads."""
    if isinstance(term, str):
        return {term} if ":" in term else set()
    return set().union(*(counter_terms(t) for t in term))


def main(paths):
    times = {}
    runs = {}
    wanted = set().union(*(counter_terms(t) for _, num, den, _ in GOALS for t in (num, den)))
    for p in paths:
        try:
            with open(p) as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            print(f"bench: cannot read {p}: {e}")
            continue
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") == "iteration":
                name = b.get("run_name", b["name"])
                runs.setdefault(name, ([], b["time_unit"]))[0].append(b["real_time"])
                for term in wanted:
                    bench, counter = term.rsplit(":", 1)
                    if bench == name and isinstance(b.get(counter), (int, float)):
                        runs.setdefault(term, ([], "(counter)"))[0].append(b[counter])
    # Repetitions: the median, which neither one disturbed run nor one lucky
    # memory layout moves far.
    for name, (ts, unit) in runs.items():
        times[name] = statistics.median(ts)
        print(f"{name:<40} {times[name]:>14.1f} {unit}   ({len(ts)} runs, {min(ts):.1f} .. {max(ts):.1f})")
    print()
    failed = 0
    for label, num, den, limit in GOALS:
        n, d = value(num, times), value(den, times)
        if n is None or not d:
            print(f"  -- {label}: not measured")
            continue
        r = n / d
        ok = r <= limit
        failed += not ok
        print(f"  {'ok' if ok else 'MISSED'} {label}: {r:.2f}x (goal <= {limit}x)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
