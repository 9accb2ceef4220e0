#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The confirmation of a record as a primary's log shows it.

    confirmation_log.py WITH_LOG WITHOUT_LOG

Two PostgreSQL server logs, written with log_min_duration_statement = 0,
log_disconnections = on and log_line_prefix = '%m [%p] %a ': of a primary
with a synchronous standby, and of one without. For each server and program
(application_name) it prints the sessions of the role orvantis, the median
session time, and for those that confirmed a record (a transaction, from its
BEGIN to its COMMIT, with pg_logical_emit_message): how many, the median of
the server's time in its statements (the COMMIT's wait for the standby among
them) and the median span from the BEGIN to the end of the COMMIT (which adds
the client's round trips between them; the log's timestamps are to the
millisecond). Then the session time that the standby adds to orvantis-guid,
net of what it adds to psql.
"""
import re
import statistics
import sys
from datetime import datetime

LINE = re.compile(r"^(\S+ \S+) \S+ \[(\d+)\] (\S*) \S+:  (.*)$")
DURATION = re.compile(r"^duration: ([0-9.]+) ms  (?:(?:parse|bind|execute) [^:]*|statement): (.*)$")
DISCONNECTION = re.compile(r"^disconnection: session time: (\d+):(\d+):([0-9.]+) user=(\S+)")


def read_sessions(path):
    """Sessions of the role orvantis: (program, session ms, statements), where
    statements are (end time in s, ms, text)."""
    open_sessions, sessions = {}, []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            match = LINE.match(line.rstrip("\n"))
            if not match:
                continue
            stamp, pid, program, message = match.groups()
            time = datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S.%f").timestamp()
            if m := DURATION.match(message):
                open_sessions.setdefault(pid, []).append((time, float(m.group(1)), m.group(2)))
            elif m := DISCONNECTION.match(message):
                statements = open_sessions.pop(pid, [])
                if m.group(4) != "orvantis":
                    continue
                ms = 1000 * (int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3)))
                sessions.append((program, ms, statements))
    return sessions


def confirmation(statements):
    """(server ms in the confirmation's statements, span ms), or None."""
    commit = next((i for i, s in enumerate(statements) if s[2].strip().upper() == "COMMIT"), None)
    if commit is None:
        return None
    begin = max((i for i in range(commit) if statements[i][2].strip().upper() == "BEGIN"),
                default=None)
    if begin is None:
        return None
    transaction = statements[begin:commit + 1]
    if not any("pg_logical_emit_message" in s[2] for s in transaction):
        return None
    server = sum(s[1] for s in transaction)
    span = 1000 * (transaction[-1][0] - transaction[0][0]) + transaction[0][1]
    return server, span


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    medians = {}
    print("| server | program | sessions | session time (median) | confirmed a record "
          "| server time in the confirmation (median) | its span, BEGIN to COMMIT (median) |")
    print("|---|---|---:|---:|---:|---:|---:|")
    for server, path in (("synchronous standby", argv[1]), ("no standby", argv[2])):
        sessions = read_sessions(path)
        for program in sorted({s[0] for s in sessions}):
            mine = [s for s in sessions if s[0] == program]
            times = [s[1] for s in mine]
            confirmations = [c for c in (confirmation(s[2]) for s in mine) if c]
            medians[(server, program)] = statistics.median(times)
            server_ms = span = ""
            if confirmations:
                server_ms = f"{statistics.median(c[0] for c in confirmations):.2f} ms"
                span = f"{statistics.median(c[1] for c in confirmations):.1f} ms"
            print(f"| {server} | {program} | {len(mine)} | {statistics.median(times):.1f} ms "
                  f"| {len(confirmations)} | {server_ms} | {span} |")
    try:
        ours = medians[("synchronous standby", "orvantis-guid")] - medians[("no standby", "orvantis-guid")]
        theirs = medians[("synchronous standby", "psql")] - medians[("no standby", "psql")]
    except KeyError:
        return
    print(f"\nMedian session time, with the standby less without: orvantis-guid {ours:+.1f} ms, "
          f"psql {theirs:+.1f} ms; the first less the second {ours - theirs:+.1f} ms.")


if __name__ == "__main__":
    main(sys.argv)
