#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times a complete non-interactive run of orvantis-guid on a one-record Paradox
# table against the same run on a one-record SQLite table, and on a
# 1,000,000-record Paradox table against the one-record one, side by side in
# the same rounds. Then the instructions (callgrind) and system calls (strace)
# of one run of each, for this build and, when given, a baseline build (an
# earlier commit built the same way) beside it.
#
#   bench/paradox.sh [BUILD_DIR [BASELINE_BUILD_DIR]]   (default: build/ci, built if missing)
#
# Goals: a Paradox run at most 1.2x a SQLite run; the first record of a
# 1,000,000-record table at most 1.05x the time of a one-record table (median
# of paired runs: ROUNDS rounds, default 5, each one hyperfine run of the
# three commands, so that they meet the same load; the spread over the rounds
# is printed beside). On a machine shared with other work, note its load
# (printed at the start and the end) with the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
baseline=${2:-}
if [[ ! -x "$build/bin/orvantis-guid" ]]; then
  scripts/install-packages test
  cmake --preset ci > /dev/null
  cmake --build --preset ci > /dev/null
fi
{ command -v hyperfine && command -v python3 && command -v valgrind; } > /dev/null ||
  scripts/install-packages bench
command -v strace > /dev/null || scripts/install-packages test
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046  # pkg-config gives several words
cc -O2 -o "$work/paradox-table" bench/paradox_table.c $(pkg-config --cflags --libs pxlib)
source_on() {  # NAME: a data source on the folder NAME
  mkdir -p "$work/$1"
  printf '[Orvantis]\ntype = STANDARD\npath = %s\n' "$work/$1" > "$work/$1.ini"
}
source_on sqlite
sqlite3 "$work/sqlite/scid.db" \
  "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'000102030405060708090A0B0C0D0E0F');"
source_on paradox-one
"$work/paradox-table" "$work/paradox-one/scid.db" 1
source_on paradox-million
"$work/paradox-table" "$work/paradox-million/scid.db" 1000000  # about half a minute

printf 'n\nn\n\n' > "$work/answers"
# Every command runs under the same shell, so that its start-up cost is shared.
run() {  # SOURCE [BIN]
  echo "sh -c 'ORVANTIS_DATASOURCES=$work/$1.ini exec ${2:-$bin}/orvantis-guid < $work/answers > /dev/null'"
}
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

for ((round = 1; round <= ${ROUNDS:-5}; round++)); do
  hyperfine --warmup 10 --runs 100 -N --style none --export-json "$work/round-$round.json" \
    --command-name "Paradox, 1 record" "$(run paradox-one)" \
    --command-name "SQLite, 1 record" "$(run sqlite)" \
    --command-name "Paradox, 1,000,000 records" "$(run paradox-million)" > /dev/null
done
bench/paired_ratios.py "Paradox, 1 record" "SQLite, 1 record" -- "$work"/round-*.json
echo
bench/paired_ratios.py "Paradox, 1,000,000 records" "Paradox, 1 record" -- "$work"/round-*.json
echo

instructions() {  # SOURCE BIN: the instructions that one run executes
  ORVANTIS_DATASOURCES=$work/$1.ini valgrind --tool=callgrind \
    --callgrind-out-file="$work/callgrind.out" "$2/orvantis-guid" < "$work/answers" 2>&1 \
    > /dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
system_calls() {  # SOURCE BIN: the system calls that one run makes
  ORVANTIS_DATASOURCES=$work/$1.ini strace -f -c -o "$work/strace.out" "$2/orvantis-guid" \
    < "$work/answers" > /dev/null
  awk '$NF == "total" { print $4 }' "$work/strace.out"
}
printf '| one run | build | instructions | system calls |\n|---|---|---:|---:|\n'
for source in sqlite paradox-one paradox-million; do
  for dir in "$bin" ${baseline:+"$(cd "$baseline/bin" && pwd)"}; do
    name=this
    [[ "$dir" == "$bin" ]] || name=baseline
    printf '| %s | %s | %s | %s |\n' "$source" "$name" "$(instructions "$source" "$dir")" \
      "$(system_calls "$source" "$dir")"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
