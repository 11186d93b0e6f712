#!/usr/bin/env python3
"""Prints each benchmark goal with its measured ratio, from Google Benchmark JSON files."""
import json
import statistics
import sys

# (name, numerator, denominator, limit): the goal is numerator / denominator <= limit.
# A side is a benchmark's real time ("BM_X/10"), one of its counters
# ("BM_X/10[engine]"), or its time per item ("BM_X/10[per_item]", from
# SetItemsProcessed). Two counters of one benchmark are two measures taken in turn
# in the same iterations, so the machine's noise hits both alike. A side may also
# be a pair (a, b) standing for a / b, so a growth can be judged against a
# baseline's own growth in the same run.
GOALS = [
    ("update dispatch vs plain virtual calls, interleaved", "BM_DispatchVsVirtual/10000[engine]",
     "BM_DispatchVsVirtual/10000[baseline]", 1.3),
    ("10,000 repeating calls due every frame vs 10,000 updates, interleaved", "BM_RepeatingCalls/10000[calls]",
     "BM_RepeatingCalls/10000[updates]", 3.0),
    ("stop by name, per sequence: 10,000 running vs 100", "BM_StopAllByName/10000[per_item]",
     "BM_StopAllByName/100[per_item]", 1.5),
    ("heap in use: peak over 10^6 start/stop pairs vs after the first 1,000",
     "BM_StartStopMemory/iterations:1[peak_bytes]", "BM_StartStopMemory/iterations:1[first1000_bytes]", 2.0),
    ("frame with 100,000 waiting sequences vs none, interleaved", "BM_WaitingVsNone/100000[waiting]",
     "BM_WaitingVsNone/100000[none]", 1.2),
    ("trigger step vs Bullet alone, 250 shells", "BM_TriggerStep/250/manual_time",
     "BM_TriggerStep/250/manual_time[bullet_step]", 1.25),
    ("trigger step vs Bullet alone, 1000 shells", "BM_TriggerStep/1000/manual_time",
     "BM_TriggerStep/1000/manual_time[bullet_step]", 1.25),
    ("trigger step vs Bullet alone, 4000 shells", "BM_TriggerStep/4000/manual_time",
     "BM_TriggerStep/4000/manual_time[bullet_step]", 1.25),
    ("trigger step growth 250 -> 4000 shells vs Bullet's own growth",
     ("BM_TriggerStep/4000/manual_time", "BM_TriggerStep/250/manual_time"),
     ("BM_TriggerStep/4000/manual_time[bullet_step]", "BM_TriggerStep/250/manual_time[bullet_step]"), 1.1),
    ("scene load with references vs without, 10,000 objects", "BM_SceneLoad/refs/10000/iterations:3/manual_time",
     "BM_SceneLoad/plain/10000/iterations:3/manual_time", 1.5),
    ("scene load of 1,000 prefab instances vs the same 10,000 objects written out",
     "BM_SceneLoad/prefab/10000/iterations:3/manual_time", "BM_SceneLoad/plain/10000/iterations:3/manual_time", 1.5),
    ("scene load 30,000 vs 3 x 10,000 objects", "BM_SceneLoad/plain/30000/iterations:3/manual_time",
     "BM_SceneLoad/plain/10000/iterations:3/manual_time", 3.6),
    ("longest frame of an asynchronous load vs the synchronous load",
     "BM_AsyncLoadWorstFrame/10000/iterations:3/manual_time", "BM_SceneLoad/refs/10000/iterations:3/manual_time", 0.1),
    ("frame with 100,000 delayed destroys vs none", "BM_DelayedDestroy/100000/iterations:300/manual_time",
     "BM_DelayedDestroy/0/iterations:300/manual_time", 1.2),
    ("1,000 spawns and destroys among 10,000 roots vs none", "BM_SpawnDestroy/roots/10000/iterations:100/manual_time",
     "BM_SpawnDestroy/roots/0/iterations:100/manual_time", 1.2),
    ("street frame per agent: 10,000 path followers vs 100", "BM_Street/10000/manual_time[per_item]",
     "BM_Street/100/manual_time[per_item]", 1.5),
]


def measure(b, counter):
    """One measure of one benchmark run: its real time, a counter, or time per item."""
    if counter is None:
        return b["real_time"]
    if counter == "per_item":  # nanoseconds
        ips = b.get("items_per_second")
        return 1e9 / ips if ips else None
    return b.get(counter)


def split(ref):
    if ref.endswith("]") and "[" in ref:
        name, counter = ref[:-1].split("[", 1)
        return name, counter
    return ref, None


def refs(side):
    """The benchmark references one side of a goal reads."""
    return [side] if isinstance(side, str) else [r for s in side for r in refs(s)]


def value(side, values):
    """The measured value of a side (a ratio for a pair); None if unmeasured."""
    if isinstance(side, str):
        return values.get(side)
    a, b = (value(s, values) for s in side)
    return None if a is None or not b else a / b


def main(paths):
    wanted = {}
    for _, num, den, _ in GOALS:
        for ref in refs(num) + refs(den):
            name, counter = split(ref)
            wanted.setdefault(name, set()).add(counter)
    runs = {}
    for p in paths:
        try:
            with open(p) as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            print(f"bench: cannot read {p}: {e}")
            continue
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            name = b.get("run_name", b["name"])
            runs.setdefault(name, []).append(b)
            for counter in wanted.get(name, ()):
                if counter is not None:
                    v = measure(b, counter)
                    if v is not None:
                        runs.setdefault(f"{name}[{counter}]", []).append(v)
    # Repetitions: the median, which neither one disturbed run nor one lucky
    # memory layout moves far.
    values = {}
    for name, rs in runs.items():
        if rs and isinstance(rs[0], dict):
            ts = [r["real_time"] for r in rs]
            unit = rs[0]["time_unit"]
        else:
            ts, unit = rs, ""
        values[name] = statistics.median(ts)
        print(f"{name:<52} {values[name]:>16.1f} {unit:<3} ({len(ts)} runs, {min(ts):.1f} .. {max(ts):.1f})")
    print()
    failed = 0
    for label, num, den, limit in GOALS:
        n, d = value(num, values), value(den, values)
        if n is None or not d:
            print(f"  MISSED {label}: not measured")
            failed += 1
            continue
        r = n / d
        ok = r <= limit
        failed += not ok
        print(f"  {'ok' if ok else 'MISSED'} {label}: {r:.2f}x (goal <= {limit}x)")
    print()
    print(f"bench: {len(GOALS) - failed} of {len(GOALS)} goals met")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
