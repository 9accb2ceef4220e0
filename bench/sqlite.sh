#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times a complete non-interactive run of orvantis-guid on SQLite table files
# against the sqlite3 shell reading the same value from the same file and, as
# the floor, a plain C program (bench/c_reader.c) that does the same read with
# libsqlite3 and the same console steps; and on a 1,000,000-record table with
# and without a primary key. Then the peak memory of one run of each of the
# first three.
#
#   bench/sqlite.sh [BUILD_DIR]     (default: build/ci, built if missing)
#
# Goals: at most 0.9x the sqlite3 shell and 1.1x the C reader (median of
# paired runs: ROUNDS rounds, default 5, each one hyperfine run of the three
# commands, so that they meet the same load; the spread over the rounds is
# printed beside); a 1,000,000-record table within 1.2x of a one-record table;
# no more peak memory than the shell. On a machine shared with other work, note
# its load (printed at the start and the end) with the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
if [[ ! -x "$build/bin/orvantis-guid" ]]; then
  scripts/install-packages test
  cmake --preset ci > /dev/null
  cmake --build --preset ci > /dev/null
fi
{ command -v hyperfine && command -v python3; } > /dev/null || scripts/install-packages bench
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046  # pkg-config gives several words
cc -O2 -o "$work/c-reader" bench/c_reader.c $(pkg-config --cflags --libs sqlite3)
make_source() {  # NAME SQL
  mkdir -p "$work/$1"
  sqlite3 "$work/$1/scid.db" "$2"
  printf '[Orvantis]\ntype = STANDARD\npath = %s\n' "$work/$1" > "$work/$1.ini"
}
guid=x\'000102030405060708090A0B0C0D0E0F\'
make_source one "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES ($guid);"
make_source plain "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES ($guid);
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 999999)
  INSERT INTO scid SELECT randomblob(16) FROM n;"
make_source keyed "CREATE TABLE scid (k TEXT PRIMARY KEY, Data BLOB);
  INSERT INTO scid VALUES ('0', $guid);
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 999999)
  INSERT INTO scid SELECT hex(randomblob(8)), randomblob(16) FROM n;"

printf 'n\nn\n\n' > "$work/answers"
# Every command runs under the same shell, so that its start-up cost is shared.
run() { echo "ORVANTIS_DATASOURCES=$work/$1.ini exec $bin/orvantis-guid < $work/answers > /dev/null"; }
shell_read="sh -c 'exec sqlite3 $work/one/scid.db \"SELECT hex(Data) FROM scid LIMIT 1\" < /dev/null > /dev/null'"
c_read="sh -c 'exec $work/c-reader $work/one/scid.db < $work/answers > /dev/null'"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

for ((round = 1; round <= ${ROUNDS:-5}; round++)); do
  hyperfine --warmup 10 --runs 100 -N --style none --export-json "$work/round-$round.json" \
    --command-name "orvantis-guid" "sh -c '$(run one)'" \
    --command-name "sqlite3 shell" "$shell_read" \
    --command-name "C reader" "$c_read" > /dev/null
done
bench/paired_ratios.py "orvantis-guid" "sqlite3 shell" "C reader" -- "$work"/round-*.json
echo

hyperfine --warmup 20 --runs 300 -N --export-markdown "$work/results.md" \
  --command-name "orvantis-guid, 1 record" "sh -c '$(run one)'" \
  --command-name "sqlite3 shell, same read" "$shell_read" \
  --command-name "C reader, same read and console steps" "$c_read" \
  --command-name "orvantis-guid, 1,000,000 records, no key" "sh -c '$(run plain)'" \
  --command-name "orvantis-guid, 1,000,000 records, primary key" "sh -c '$(run keyed)'"
cat "$work/results.md"

peak() {  # NAME COMMAND...: the largest resident set of one run, in KiB
  local kib
  kib=$( { /usr/bin/time -f '%M' "${@:2}" < "$work/answers" > /dev/null; } 2>&1 | tail -n 1)
  printf '| %s | %s KiB |\n' "$1" "$kib"
}
printf '\n| peak memory | max RSS |\n|---|---:|\n'
ORVANTIS_DATASOURCES=$work/one.ini peak "orvantis-guid, 1 record" "$bin/orvantis-guid"
peak "sqlite3 shell, same read" sqlite3 "$work/one/scid.db" "SELECT hex(Data) FROM scid LIMIT 1"
peak "C reader" "$work/c-reader" "$work/one/scid.db"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
