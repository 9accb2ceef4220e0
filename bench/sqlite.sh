#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times a complete non-interactive run of orvantis-guid on SQLite table files
# against the sqlite3 shell reading the same value from the same file and, as
# the floor, a plain C program (bench/c_reader.c) that does the same read and
# the same console steps with the SQLite that the program links (the build's
# archive of the amalgamation, compiled with the project's defines and flags);
# and on a 1,000,000-record table with and without a primary key. Then the
# instructions of one run of the program and of the floor (callgrind: they
# repeat exactly), and the peak memory of one run of each of the first three.
#
#   bench/sqlite.sh [BUILD_DIR]     (default: build/ci, built if missing)
#
# Goals: at most 0.9x the sqlite3 shell and 1.05x the C reader (median of
# paired runs: ROUNDS rounds, default 5, each one hyperfine run of the three
# commands, so that they meet the same load; the spread over the rounds is
# printed beside), at most 1.25x the C reader's instructions; a
# 1,000,000-record table within 1.2x of a one-record table; no more peak
# memory than the shell. On a machine shared with other work, note
# its load (printed at the start and the end) with the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
if [[ ! -x "$build/bin/orvantis-guid" ]]; then
  scripts/install-packages test
  cmake --preset ci > /dev/null
  cmake --build --preset ci > /dev/null
fi
{ command -v hyperfine && command -v python3 && command -v valgrind; } > /dev/null ||
  scripts/install-packages bench
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
build_type=$(cached CMAKE_BUILD_TYPE)
# shellcheck disable=SC2207  # the build's flags are several words
cflags=($(cached CMAKE_C_FLAGS) $(cached "CMAKE_C_FLAGS_${build_type^^}"))
amalgamation=$(compgen -G "$build/third-party/sqlite-amalgamation-*/sqlite3.h" || true)
if [[ -f $build/liborvantis_sqlite3.a && -n $amalgamation ]]; then
  floor_sqlite="the build's amalgamation"
  sqlite=(-I"$(dirname "$amalgamation")" "$build/liborvantis_sqlite3.a" -lpthread -lm)
elif [[ $(cached ORVANTIS_BUNDLED_LIBRARIES) == ON && -f $(cached ORVANTIS_SQLITE3_ARCHIVE) ]]; then
  floor_sqlite="Debian's static library"
  # shellcheck disable=SC2207  # pkg-config gives several words
  sqlite=($(pkg-config --cflags sqlite3) "$(cached ORVANTIS_SQLITE3_ARCHIVE)" -lpthread -lm -ldl)
else
  floor_sqlite="Debian's shared library"
  # shellcheck disable=SC2207
  sqlite=($(pkg-config --cflags --libs sqlite3))
fi
cc "${cflags[@]}" -o "$work/c-reader" bench/c_reader.c "${sqlite[@]}"
echo "C reader built with ${cflags[*]} and $floor_sqlite"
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

instructions() {  # COMMAND...: the instructions of one run
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" < "$work/answers" 2>&1 > /dev/null |
    sed -n 's/.*Collected : //p'
}
program_ir=$(ORVANTIS_DATASOURCES=$work/one.ini instructions "$bin/orvantis-guid")
floor_ir=$(instructions "$work/c-reader" "$work/one/scid.db")
printf '\n| instructions (callgrind) | Ir | ratio |\n|---|---:|---:|\n'
printf '| orvantis-guid, 1 record | %s | %s |\n' "$program_ir" \
  "$(python3 -c "print(f'{$program_ir / $floor_ir:.3f}')")"
printf '| C reader | %s | 1.000 |\n' "$floor_ir"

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
