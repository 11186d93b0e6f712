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

# The shipped game (bench_game): the bot's play of each level, the level loads,
# a completion behind a long pause, a crowd, and the game's memory.
LEVELS = range(1, 11)
GOALS += [(f"level {l}: 60 s of play by the bot vs 30 ms of wall time (2,000x real time)",
           f"BM_LevelSimulation/{l}/iterations:3/manual_time[ms_per_60s]", 30.0, 1.0) for l in LEVELS]
GOALS += [(f"level {l}: slowest frame vs the median frame",
           f"BM_LevelSimulation/{l}/iterations:3/manual_time[worst_over_median]", 1.0, 20.0) for l in LEVELS]
GOALS += [("load of the largest level (5) vs 5 ms", "BM_SceneLoad/5/iterations:10/manual_time", 5.0, 1.0)]
GOALS += [(f"level {l}: longest frame of its asynchronous load vs its synchronous load",
           f"BM_AsyncLoadWorstFrame/{l}/iterations:10/manual_time",
           f"BM_AsyncLoadWorstFrame/{l}/iterations:10/manual_time[sync_load_ms]", 0.1) for l in LEVELS]
GOALS += [
    ("completing frame after a 10-minute pause vs an ordinary frame",
     "BM_CompletePattern/iterations:3/manual_time[completing_over_ordinary]", 1.0, 2.0),
    ("heap in use after the 10-minute pause vs before it",
     "BM_CompletePattern/iterations:3/manual_time[heap_after_pause_ratio]", 1.0, 1.01),
    ("crowd frame per agent: 10,000 pedestrians (+ traffic, gunners) vs 100",
     "BM_Crowd/10000/min_time:0.500/manual_time[per_item]", "BM_Crowd/100/min_time:0.500/manual_time[per_item]", 1.5),
    ("crowd of 10,000 pedestrians (+ 2,500 cars, 1,000 gunners): frame vs 16 ms",
     "BM_Crowd/10000/min_time:0.500/manual_time", 16.0, 1.0),
    ("heap bytes per scene object (a transform, no component) vs 256",
     "BM_ObjectBytes/iterations:1[bytes_per_object]", 256.0, 1.0),
]
GOALS += [(f"level {l}: heap in use after 10 min of play vs after the first minute",
           f"BM_LevelMemory/{l}/iterations:1[heap_10min_over_1min]", 1.0, 1.01) for l in LEVELS]
GOALS += [(f"level {l}: live objects after 10 min of play vs after the first minute",
           f"BM_LevelMemory/{l}/iterations:1[objects_10min_over_1min]", 1.0, 1.01) for l in LEVELS]
GOALS += [("peak resident memory of `triform demo --all` vs 64 MiB",
           "BM_DemoPeakMemory/iterations:1[peak_rss_mib]", 64.0, 1.0)]
GOALS += [("component by type, the fifth of six on 1,000 objects: the walk vs a dynamic_cast walk, interleaved",
           "BM_ComponentLookup/1000[require]", "BM_ComponentLookup/1000[cast_walk]", 0.5)]

# Measures printed with the table though no goal reads them.
REPORTED = [f"BM_LevelSimulation/{l}/iterations:3/manual_time[{c}]" for l in LEVELS
            for c in ("bullet_share", "real_time_factor", "median_frame_us", "stops")]
REPORTED += [f"BM_SceneLoad/{l}/iterations:10/manual_time" for l in LEVELS]
REPORTED += [f"BM_Crowd/{n}/min_time:0.500/manual_time[bullet_share]" for n in (100, 1000, 10000)]
REPORTED += ["BM_DemoPeakMemory/iterations:1[exit_code]"]
REPORTED += [f"BM_CompletePattern/iterations:3/manual_time[{c}]" for c in ("completing_over_same_frame", "same_frame_without_us", "completing_in_memory_us", "prefs_handover_us")]
REPORTED += [f"BM_LevelMemory/{l}/iterations:1[loads_read]" for l in LEVELS]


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
    if isinstance(side, (int, float)):
        return []
    return [side] if isinstance(side, str) else [r for s in side for r in refs(s)]


def value(side, values):
    """The measured value of a side (a ratio for a pair); None if unmeasured."""
    if isinstance(side, (int, float)):
        return float(side)
    if isinstance(side, str):
        return values.get(side)
    a, b = (value(s, values) for s in side)
    return None if a is None or not b else a / b


def main(paths):
    wanted = {}
    for ref in [r for _, num, den, _ in GOALS for r in refs(num) + refs(den)] + REPORTED:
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
        measured = f"{n:.3g} vs {d:.3g}: " if isinstance(den, (int, float)) else ""
        print(f"  {'ok' if ok else 'MISSED'} {label}: {measured}{r:.2f}x (goal <= {limit}x)")
    print()
    print(f"bench: {len(GOALS) - failed} of {len(GOALS)} goals met")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
