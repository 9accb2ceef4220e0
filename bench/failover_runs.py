#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What runs fired one after another saw of a failover.

    failover_runs.py KILL_DIR...

Each KILL_DIR holds, from bench/postgresql-ha.sh: `kill_at` (the time at which
the leader had been killed) and `leader_at` (the time at which the fixture saw
HAProxy send connections to the new leader alone), in seconds since the epoch;
and for each program a file NAME.log with a line per run, "START END
EXIT-CODE OUTPUT", beside NAME.expected, the output that shows the stored
value, and NAME.label, what the tables call it. For each kill and program it prints: the runs; those that failed and
those that showed another value; the longest run; and the time from the kill
to the first value shown after the outage, which is the longest pause
between two runs that ended showing the value (a run that had its answer just
before the kill and ended just after does not count as the first one after
it). Then, per program, the median and the highest over the kills.
"""
import os
import statistics
import sys


def seconds(text):
    # $EPOCHREALTIME has the locale's decimal separator.
    return float(text.replace(",", "."))


def read_runs(path):
    runs = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.rstrip("\n").split(" ", 3)
            if len(fields) < 3:
                continue
            output = fields[3].strip() if len(fields) > 3 else ""
            runs.append((seconds(fields[0]), seconds(fields[1]), int(fields[2]), output))
    return runs


def analyse(kill_dir, name):
    with open(os.path.join(kill_dir, "kill_at"), encoding="utf-8") as f:
        kill_at = seconds(f.read().strip())
    with open(os.path.join(kill_dir, name + ".expected"), encoding="utf-8") as f:
        expected = f.read().strip()
    runs = read_runs(os.path.join(kill_dir, name + ".log"))
    failed = sum(1 for run in runs if run[2] != 0)
    other = sum(1 for run in runs if run[2] == 0 and run[3] != expected)
    shown = sorted(run[1] for run in runs if run[2] == 0 and run[3] == expected)
    longest = max(run[1] - run[0] for run in runs)
    # The pauses between values shown, from the last one before the kill on.
    before = [t for t in shown if t <= kill_at]
    ends = [before[-1] if before else kill_at] + [t for t in shown if t > kill_at]
    first = None
    if len(ends) > 1:
        gap_end = max(range(1, len(ends)), key=lambda i: ends[i] - ends[i - 1])
        first = ends[gap_end] - kill_at
    return {"runs": len(runs), "failed": failed, "other": other, "longest": longest,
            "first": first}


def label(kill_dir, name):
    try:
        with open(os.path.join(kill_dir, name + ".label"), encoding="utf-8") as f:
            return f.read().strip()
    except FileNotFoundError:
        return name


def main(argv):
    kill_dirs = argv[1:]
    if not kill_dirs:
        sys.exit(__doc__)
    names = sorted(f[:-4] for f in os.listdir(kill_dirs[0]) if f.endswith(".log"))
    print("| kill | program | runs | failed | another value | longest run | kill → first value shown |")
    print("|---|---|---:|---:|---:|---:|---:|")
    summary = {name: [] for name in names}
    for number, kill_dir in enumerate(kill_dirs, 1):
        with open(os.path.join(kill_dir, "kill_at"), encoding="utf-8") as f:
            kill_at = seconds(f.read().strip())
        with open(os.path.join(kill_dir, "leader_at"), encoding="utf-8") as f:
            leader_at = seconds(f.read().strip())
        for name in names:
            result = analyse(kill_dir, name)
            summary[name].append(result)
            first = "none" if result["first"] is None else f"{result['first']:.2f} s"
            print(f"| {number} | {label(kill_dir, name)} | {result['runs']} | {result['failed']} | {result['other']} "
                  f"| {result['longest']:.2f} s | {first} |")
        print(f"| {number} | (the fixture saw HAProxy send to the new leader alone) | | | | "
              f"| {leader_at - kill_at:.2f} s |")
    print()
    print("| program | longest run: median, highest | kill → first value: median, highest |")
    print("|---|---:|---:|")
    for name in names:
        longest = [r["longest"] for r in summary[name]]
        firsts = [r["first"] for r in summary[name] if r["first"] is not None]
        first = (f"{statistics.median(firsts):.2f} s, {max(firsts):.2f} s" if firsts else "none")
        print(f"| {label(kill_dirs[0], name)} | {statistics.median(longest):.2f} s, {max(longest):.2f} s | {first} |")


if __name__ == "__main__":
    main(sys.argv)
