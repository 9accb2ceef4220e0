#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A complete run of orvantis-guid (answering no, no, Enter) against a local
# PostgreSQL server, over TCP and over a Unix socket, next to psql reading the
# same value the same way: the server's own psql binary (not Debian's wrapper
# /usr/bin/psql), on the table that `orvantis-datasource create-table` makes,
# with its one record. Goal: no slower than psql, over TCP and over a socket.
#
#   bench/postgresql.sh [BUILD_DIR]    (default: build/ci)
#
# The server's and the machine's speed drift over a minute by more than the
# two programs differ, so the ratios come from ROUNDS short rounds (default
# 15), each one hyperfine run of the four commands, which thus meet the same
# state: the median of the rounds' ratios, with the lowest and highest beside.
# Then one longer hyperfine run gives the table (means, and each program's
# ratio to psql, mean ± σ). The server runs without autovacuum, and the table
# is vacuumed and analysed and a checkpoint made before any timing, so that no
# background work falls on one command's runs.
#
# Starts a throwaway server of its own (tests/fixtures/postgresql-server) and
# stops it at the end. Needs hyperfine and the postgresql package.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/ci}
scripts/install-packages bench
guid=$PWD/$build/bin/orvantis-guid
[[ -x $guid ]] || { echo "no $guid: build first (cmake --build --preset ci)" >&2; exit 1; }

work=$(mktemp -d /tmp/orvantis-bench-XXXXXX)
state=$work/server.state
trap 'tests/fixtures/postgresql-server stop "$state"; rm -rf "$work"' EXIT
tests/fixtures/postgresql-server start "$state" -c autovacuum=off
value_of() { sed -n "s/^$1=//p" "$state"; }
port=$(value_of port)
socket=$(value_of socket)
psql=$(value_of bindir)/psql

PGPASSWORD=$(value_of password) "$psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" \
  -U postgres -d postgres -c 'CREATE DATABASE bench'
PGPASSWORD=$(value_of password) "$psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" \
  -U postgres -d bench -f bench/postgresql-table.sql

# The user's password comes from ~/.pgpass, for both programs alike.
mkdir "$work/home"
printf '*:*:*:orvantis:orvantis-pw\n' > "$work/home/.pgpass"
chmod 600 "$work/home/.pgpass"
for kind in tcp socket; do
  host=127.0.0.1
  [[ $kind == socket ]] && host=$socket
  printf '[Orvantis]\ntype = POSTGRESQL\nconnection = host=%s port=%s dbname=bench\nuser = orvantis\n' \
    "$host" "$port" > "$work/$kind.ini"
done
printf 'n\nn\n\n' > "$work/answers"

run="env -i HOME=$work/home PATH=/usr/bin:/bin"
select='SELECT "Data" FROM scid LIMIT 1'
commands=(
  -n "orvantis-guid (TCP)" "$run ORVANTIS_DATASOURCES=$work/tcp.ini $guid < $work/answers"
  -n "psql -c (TCP)" "$run $psql -X -A -t -w -h 127.0.0.1 -p $port -U orvantis -d bench -c '$select'"
  -n "orvantis-guid (socket)" "$run ORVANTIS_DATASOURCES=$work/socket.ini $guid < $work/answers"
  -n "psql -c (socket)" "$run $psql -X -A -t -w -h $socket -p $port -U orvantis -d bench -c '$select'"
)
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for ((round = 1; round <= ${ROUNDS:-15}; round++)); do
  hyperfine --warmup 5 --runs 30 --style none --export-json "$work/round-$round.json" \
    "${commands[@]}" > /dev/null
done
for kind in TCP socket; do
  bench/paired_ratios.py "orvantis-guid ($kind)" "psql -c ($kind)" -- "$work"/round-*.json
  echo
done

hyperfine --warmup 10 --runs 200 --export-markdown "$work/results.md" \
  --export-csv "$work/results.csv" "${commands[@]}"
cat "$work/results.md"
# Each program's row is followed by psql's; the σ of a ratio comes from both σ.
awk -F, 'NR > 1 { mean[NR] = $2; sd[NR] = $3; name[NR] = $1 }
  END { for (i = 2; i <= 4; i += 2) { r = mean[i] / mean[i + 1]
          printf "%s: %.2f ± %.2f × psql\n", name[i], r,
                 r * sqrt((sd[i] / mean[i]) ^ 2 + (sd[i + 1] / mean[i + 1]) ^ 2) } }' \
  "$work/results.csv"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

# The storm: 200 runs at once against a server with max_connections = 20 (17
# slots for roles that are not superusers), as a fleet starts after a power
# cut: how many show the GUID, and the wall time; then psql -c reading the
# stored record the same way (psql does not try again).
storm_state=$work/storm.state
trap 'tests/fixtures/postgresql-server stop "$storm_state"; tests/fixtures/postgresql-server stop "$state"; rm -rf "$work"' EXIT
tests/fixtures/postgresql-server start "$storm_state" -c max_connections=20
storm_port=$(sed -n 's/^port=//p' "$storm_state")
PGPASSWORD=$(sed -n 's/^password=//p' "$storm_state") "$psql" -X -q -v ON_ERROR_STOP=1 \
  -h 127.0.0.1 -p "$storm_port" -U postgres -d postgres <<'SQL'
CREATE DATABASE storm;
\c storm
CREATE TABLE scid (Data bytea);
GRANT SELECT, INSERT ON scid TO orvantis;
SQL
printf '[Orvantis]\ntype = POSTGRESQL\nconnection = host=127.0.0.1 port=%s dbname=storm\nuser = orvantis\n' \
  "$storm_port" > "$work/storm.ini"

# Starts `count` copies of a command at once, each with its output in a file
# of its own; prints the wall time in seconds.
storm() {
  local count=$1 out=$2
  shift 2
  mkdir -p "$out"
  local start end
  start=$(date +%s%N)
  for i in $(seq "$count"); do
    env -i HOME="$work/home" PATH=/usr/bin:/bin "$@" < "$work/answers" > "$out/$i" 2>&1 &
  done
  wait
  end=$(date +%s%N)
  local ms=$(((end - start) / 1000000))
  printf '%d.%03d\n' $((ms / 1000)) $((ms % 1000))
}

guid_seconds=$(storm 200 "$work/storm-guid" env ORVANTIS_DATASOURCES="$work/storm.ini" "$guid")
guid_shown=$(grep -h '^Orvantis GUID is {' "$work"/storm-guid/* | sort | uniq -c)
psql_seconds=$(storm 200 "$work/storm-psql" "$psql" -X -A -t -w -h 127.0.0.1 -p "$storm_port" \
  -U orvantis -d storm -c 'SELECT Data FROM scid LIMIT 1')
psql_shown=$(grep -l '^\\x' "$work"/storm-psql/* | wc -l)
echo
echo "| storm: 200 runs at once, max_connections = 20 | showed the value | wall time |"
echo "|---|---|---|"
echo "| orvantis-guid | $(echo "$guid_shown" | awk '{n += $1} END {print n + 0}') (distinct GUIDs: $(echo "$guid_shown" | grep -c .)) | ${guid_seconds} s |"
echo "| psql -c | $psql_shown | ${psql_seconds} s |"
