#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Ratios of one command's time to others', from rounds of hyperfine runs.

    paired_ratios.py SUBJECT BASELINE... -- ROUND.json...

Each round is one hyperfine run of all the commands (named with
--command-name), so the commands of a round met the same load. For each
baseline it prints the ratio of the subject's median wall time to the
baseline's, and of its mean CPU time (user + system), as the median over the
rounds with the lowest and highest round beside it: on a shared machine the
spread says how far a single figure can be trusted.
"""
import json
import statistics
import sys


def main(argv):
    if "--" not in argv:
        sys.exit(__doc__)
    split = argv.index("--")
    names, files = argv[1:split], argv[split + 1:]
    if len(names) < 2 or not files:
        sys.exit(__doc__)
    subject, baselines = names[0], names[1:]
    rounds = []
    for path in files:
        with open(path, encoding="utf-8") as f:
            results = {r["command"]: r for r in json.load(f)["results"]}
        rounds.append(results)
    print(f"| {subject} against | wall (median of run medians) | min–max | CPU (user+system) | min–max |")
    print("|---|---:|---:|---:|---:|")
    for baseline in baselines:
        wall = [r[subject]["median"] / r[baseline]["median"] for r in rounds]
        cpu = [(r[subject]["user"] + r[subject]["system"]) /
               (r[baseline]["user"] + r[baseline]["system"]) for r in rounds]
        print(f"| {baseline} | {statistics.median(wall):.2f} | {min(wall):.2f}–{max(wall):.2f} "
              f"| {statistics.median(cpu):.2f} | {min(cpu):.2f}–{max(cpu):.2f} |")
    print(f"\n{len(rounds)} rounds of {len(rounds[0][subject]['times'])} runs each.")


if __name__ == "__main__":
    main(sys.argv)
