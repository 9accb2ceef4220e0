#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Milliseconds that one setting adds to a command, from rounds of hyperfine
runs, net of what the same setting adds to a baseline command.

    paired_differences.py WITH WITHOUT [BASELINE_WITH BASELINE_WITHOUT] -- ROUND.json...

Each round is one hyperfine run of all the commands (named with
--command-name), so the commands of a round met the same load. For each
round: the median wall time of WITH less that of WITHOUT; with a baseline
pair, also the baseline's own difference, and the first less the second (what
the setting costs the subject beyond what it costs the baseline, such as a
server that differs in more than the setting). Prints the median over the
rounds with the lowest and highest round beside it.
"""
import json
import statistics
import sys


def main(argv):
    if "--" not in argv:
        sys.exit(__doc__)
    split = argv.index("--")
    names, files = argv[1:split], argv[split + 1:]
    if len(names) not in (2, 4) or not files:
        sys.exit(__doc__)
    rounds = []
    for path in files:
        with open(path, encoding="utf-8") as f:
            rounds.append({r["command"]: r for r in json.load(f)["results"]})

    def differences(with_name, without_name):
        return [1000 * (r[with_name]["median"] - r[without_name]["median"]) for r in rounds]

    rows = [(f"{names[0]} − {names[1]}", differences(names[0], names[1]))]
    if len(names) == 4:
        baseline = differences(names[2], names[3])
        rows.append((f"{names[2]} − {names[3]}", baseline))
        rows.append(("the first less the second",
                     [a - b for a, b in zip(rows[0][1], baseline)]))
    print("| difference of median wall times | ms (median of rounds) | min–max |")
    print("|---|---:|---:|")
    for name, values in rows:
        print(f"| {name} | {statistics.median(values):+.1f} "
              f"| {min(values):+.1f} – {max(values):+.1f} |")
    print(f"\n{len(rounds)} rounds.")


if __name__ == "__main__":
    main(sys.argv)
