#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# orvantis-guid against PostgreSQL set up for high availability, next to psql
# reading the same value the same way (the server's own psql binary).
#
#   bench/postgresql-ha.sh [BUILD_DIR]    (default: build/ci)
#
# Needs orvantis-guid, its PostgreSQL module and orvantis-cluster-supervisor
# built (cmake --build --preset ci --target orvantis-guid engine-postgresql
# orvantis-cluster-supervisor). SECTIONS (default "confirmation failover")
# chooses what runs.
#
# confirmation: what a primary's synchronous standby costs a run that finds
#   the record. There the run makes the standby confirm the record before it
#   shows it (a commit that waits for the standby); on a primary without one
#   there is no such step. A complete run (answering no, no, Enter, as
#   bench/postgresql.sh times it) on a primary with a synchronous hot standby
#   (the postgresql-replicas fixture) and on a plain server (postgresql-server),
#   each beside `psql -c` on the same server, over TCP. ROUNDS paired rounds
#   (default 15), each one short hyperfine run of the four commands, give the
#   ratios and the milliseconds that the standby adds, net of what it adds to
#   psql's read (bench/paired_differences.py); then one longer hyperfine run
#   (RUNS, default 200) gives the means. Last, LOGGED more runs of each (default 100) with every
#   statement's duration in the servers' logs give the server's view: the
#   confirmation's statements, and the session times (bench/confirmation_log.py).
#   Autovacuum is off and the tables vacuumed and analysed and a checkpoint made
#   before any timing.
#
# failover: a Patroni cluster (the patroni-cluster fixture: etcd, three nodes
#   with a synchronous standby, HAProxy in front; a failover takes some 10 s
#   there) whose table holds its record. Two loops go through HAProxy at once,
#   each starting a run as soon as the last one ended: `orvantis-guid --print`
#   (default deadline, 60 s), and what a user would write instead,
#   `until psql -c 'SELECT ...'; do sleep 0.2; done`, each loop a run. After a
#   few seconds the leader is killed as in a crash of its machine (SIGKILL to
#   its Patroni, postmaster and backends). For each program: the longest run,
#   and the time from the kill to the first value shown after the outage
#   (bench/failover_runs.py). KILLS times (default 3), the cluster restored to
#   three healthy nodes between them.
#
# Starts its servers on 127.0.0.1 (the fixtures, looked for in tests/fixtures
# and then in tests) and stops them at the end. On a machine shared with other
# work, note its load, printed at the start and end of each section.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/ci}
sections=${SECTIONS:-confirmation failover}
scripts/install-packages bench
guid=$PWD/$build/bin/orvantis-guid
supervisor=$PWD/$build/bin/orvantis-cluster-supervisor
for program in "$guid" "$supervisor"; do
  [[ -x $program ]] || {
    echo "no $program: build first (cmake --build --preset ci --target orvantis-guid" \
      "engine-postgresql orvantis-cluster-supervisor)" >&2
    exit 1
  }
done

fixture() {
  local dir
  for dir in tests/fixtures tests; do
    [[ -x $dir/$1 ]] && { echo "$PWD/$dir/$1"; return 0; }
  done
  echo "no fixture script $1 in tests/fixtures or tests" >&2
  return 1
}
server_fixture=$(fixture postgresql-server)
replicas_fixture=$(fixture postgresql-replicas)
cluster_fixture=$(fixture patroni-cluster)

work=$(mktemp -d /tmp/orvantis-bench-ha-XXXXXX)
plain_state=$work/plain.state
sync_state=$work/sync.state
cluster_state=$work/cluster.state
# Each stop does nothing once its state file is gone.
trap '"$cluster_fixture" stop "$cluster_state"; "$replicas_fixture" stop "$sync_state"
      "$server_fixture" stop "$plain_state"; rm -rf "$work"' EXIT

load() { echo "load $1: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"; }
value_of() { sed -n "s/^$2=//p" "$1"; }  # STATE KEY
select='SELECT "Data" FROM scid LIMIT 1'
printf 'n\nn\n\n' > "$work/answers"

# `sql` as the superuser on the server of `state`; its result.
superuser_sql() {
  PGPASSWORD=$(value_of "$1" password) "$(value_of "$1" bindir)/psql" -X -A -t -q \
    -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$(value_of "$1" port)" -U postgres -d postgres -c "$2"
}

# The table that `orvantis-datasource create-table` makes, with its one record,
# in the database bench of the server of `state`.
make_table() {
  local state=$1 psql
  psql=$(value_of "$state" bindir)/psql
  PGPASSWORD=$(value_of "$state" password) "$psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 \
    -p "$(value_of "$state" port)" -U postgres -d postgres <<'SQL'
ALTER SYSTEM SET autovacuum = off;
SELECT pg_reload_conf() \g /dev/null
CREATE DATABASE bench;
\c bench
\i bench/postgresql-table.sql
SQL
}

# The bytes of WAL that one run writes on the server of `state`: the
# confirmation's commit writes some; a run without it, none.
wal_of_one_run() {
  local state=$1 ini=$2 before after
  before=$(superuser_sql "$state" 'SELECT pg_current_wal_insert_lsn()')
  env -i HOME="$work/home" PATH=/usr/bin:/bin ORVANTIS_DATASOURCES="$ini" "$guid" \
    < "$work/answers" > /dev/null
  after=$(superuser_sql "$state" 'SELECT pg_current_wal_insert_lsn()')
  superuser_sql "$state" "SELECT pg_wal_lsn_diff('$after', '$before')"
}

confirmation() {
  echo "## The confirmation by a synchronous standby"
  load "before"
  "$server_fixture" start "$plain_state"
  "$replicas_fixture" start "$sync_state"
  make_table "$plain_state"
  make_table "$sync_state"
  local psql plain_port sync_port
  psql=$(value_of "$plain_state" bindir)/psql
  plain_port=$(value_of "$plain_state" port)
  sync_port=$(value_of "$sync_state" port)

  # The user's password comes from ~/.pgpass, for both programs alike.
  mkdir -p "$work/home"
  printf '*:*:*:orvantis:orvantis-pw\n' > "$work/home/.pgpass"
  chmod 600 "$work/home/.pgpass"
  local kind port
  for kind in plain sync; do
    port=$plain_port
    [[ $kind == sync ]] && port=$sync_port
    printf '[Orvantis]\ntype = POSTGRESQL\nconnection = host=127.0.0.1 port=%s dbname=bench\nuser = orvantis\n' \
      "$port" > "$work/$kind.ini"
  done
  echo "synchronous_standby_names: '$(PGPASSWORD=orvantis-pw "$psql" -X -A -t -h 127.0.0.1 \
    -p "$sync_port" -U orvantis -d bench -c 'SHOW synchronous_standby_names')' with the standby," \
    "'$(PGPASSWORD=orvantis-pw "$psql" -X -A -t -h 127.0.0.1 -p "$plain_port" -U orvantis \
    -d bench -c 'SHOW synchronous_standby_names')' without"
  echo "WAL written by one run: $(wal_of_one_run "$sync_state" "$work/sync.ini") bytes with the" \
    "standby, $(wal_of_one_run "$plain_state" "$work/plain.ini") without"

  local run="env -i HOME=$work/home PATH=/usr/bin:/bin"
  local commands=(
    -n "orvantis-guid (synchronous standby)" "$run ORVANTIS_DATASOURCES=$work/sync.ini $guid < $work/answers"
    -n "psql -c (synchronous standby)" "$run $psql -X -A -t -w -h 127.0.0.1 -p $sync_port -U orvantis -d bench -c '$select'"
    -n "orvantis-guid (no standby)" "$run ORVANTIS_DATASOURCES=$work/plain.ini $guid < $work/answers"
    -n "psql -c (no standby)" "$run $psql -X -A -t -w -h 127.0.0.1 -p $plain_port -U orvantis -d bench -c '$select'"
  )
  local round
  for ((round = 1; round <= ${ROUNDS:-15}; round++)); do
    hyperfine --warmup 5 --runs 30 --style none --export-json "$work/round-$round.json" \
      "${commands[@]}" > /dev/null
  done
  echo
  bench/paired_ratios.py "orvantis-guid (synchronous standby)" "psql -c (synchronous standby)" \
    "orvantis-guid (no standby)" -- "$work"/round-*.json
  echo
  bench/paired_ratios.py "orvantis-guid (no standby)" "psql -c (no standby)" \
    -- "$work"/round-*.json
  echo
  bench/paired_differences.py "orvantis-guid (synchronous standby)" "orvantis-guid (no standby)" \
    "psql -c (synchronous standby)" "psql -c (no standby)" -- "$work"/round-*.json
  echo

  hyperfine --warmup 10 --runs "${RUNS:-200}" --export-markdown "$work/results.md" "${commands[@]}" > /dev/null
  cat "$work/results.md"

  # The servers' view: each statement's duration and each session's time
  # logged, for LOGGED more runs of each command (default 100).
  local state
  for state in "$sync_state" "$plain_state"; do
    superuser_sql "$state" 'ALTER SYSTEM SET log_min_duration_statement = 0'
    superuser_sql "$state" 'ALTER SYSTEM SET log_disconnections = on'
    superuser_sql "$state" "ALTER SYSTEM SET log_line_prefix = '%m [%p] %a '"
    superuser_sql "$state" 'SELECT pg_reload_conf()' > /dev/null
  done
  hyperfine --runs "${LOGGED:-100}" --style none "${commands[@]}" > /dev/null
  echo
  bench/confirmation_log.py "$(value_of "$sync_state" dir)/server.log" \
    "$(value_of "$plain_state" dir)/server.log"
  echo
  load "after"
  "$replicas_fixture" stop "$sync_state"
  "$server_fixture" stop "$plain_state"
}

# Runs `command...` again and again until $work/stop-firing exists, each as
# soon as the last one ended; a line per run in `log`: "START END EXIT-CODE
# OUTPUT" (the output on one line).
fire() {
  local log=$1 start end code out
  shift
  while [[ ! -e $work/stop-firing ]]; do
    start=$EPOCHREALTIME
    out=$("$@" 2> /dev/null) && code=0 || code=$?
    end=$EPOCHREALTIME
    printf '%s %s %s %s\n' "$start" "$end" "$code" "${out//$'\n'/ }" >> "$log"
  done
}

# True once `log` has a run that started after `time` and showed `expected`.
shown_since() {
  local log=$1 time=$2 expected=$3
  # The value from the environment: awk -v would read psql's \x as an escape.
  TIME=${time/,/.} EXPECTED=$expected awk '
    { start = $1; gsub(",", ".", start) }
    start + 0 > ENVIRON["TIME"] + 0 && $3 == 0 && $4 == ENVIRON["EXPECTED"] { found = 1 }
    END { exit !found }' "$log"
}

failover() {
  echo "## A failover of a Patroni cluster, through HAProxy"
  load "before"
  "$cluster_fixture" start "$cluster_state" "$supervisor"
  "$cluster_fixture" table "$cluster_state" bench keyed
  local psql port
  psql=$(value_of "$cluster_state" bindir)/psql
  port=$(value_of "$cluster_state" port)
  PGPASSWORD=$(value_of "$cluster_state" password) "$psql" -X -q -v ON_ERROR_STOP=1 \
    -h 127.0.0.1 -p "$port" -U postgres -d bench \
    -c "INSERT INTO scid (\"Data\") VALUES ('\\x000102030405060708090a0b0c0d0e0f')"
  mkdir -p "$work/cluster-home"
  printf '*:*:*:%s:%s\n' "$(value_of "$cluster_state" user)" \
    "$(value_of "$cluster_state" user_password)" > "$work/cluster-home/.pgpass"
  chmod 600 "$work/cluster-home/.pgpass"
  printf '[Orvantis]\ntype = POSTGRESQL\nconnection = host=127.0.0.1 port=%s dbname=bench\nuser = %s\n' \
    "$port" "$(value_of "$cluster_state" user)" > "$work/cluster.ini"

  # A hang guard on each run, far beyond the run's deadline of 60 s.
  local run=(timeout 180 env -i HOME="$work/cluster-home" PATH=/usr/bin:/bin)
  local ours=("${run[@]}" ORVANTIS_DATASOURCES="$work/cluster.ini" "$guid" --print)
  # shellcheck disable=SC2016  # expanded by the inner shell
  local theirs=("${run[@]}" bash -c 'until "$0" -X -A -t -w -h 127.0.0.1 -p "$1" -U "$2" -d bench -c "$3"; do sleep 0.2; done'
    "$psql" "$port" "$(value_of "$cluster_state" user)" "$select")
  local guid_shown psql_shown
  guid_shown=$("${ours[@]}")
  psql_shown=$("${theirs[@]}")
  echo "before the kills: orvantis-guid shows $guid_shown, psql $psql_shown"

  local kill dir pids
  for ((kill = 1; kill <= ${KILLS:-3}; kill++)); do
    ((kill == 1)) || "$cluster_fixture" restore "$cluster_state"
    dir=$work/kill-$kill
    mkdir "$dir"
    echo "$guid_shown" > "$dir/orvantis-guid.expected"
    echo "$psql_shown" > "$dir/psql-until-loop.expected"
    echo "orvantis-guid --print" > "$dir/orvantis-guid.label"
    echo "until psql -c ...; do sleep 0.2; done" > "$dir/psql-until-loop.label"
    rm -f "$work/stop-firing"
    fire "$dir/orvantis-guid.log" "${ours[@]}" &
    pids=($!)
    fire "$dir/psql-until-loop.log" "${theirs[@]}" &
    pids+=($!)
    sleep 3
    "$cluster_fixture" kill-leader "$cluster_state" crash
    echo "$EPOCHREALTIME" > "$dir/kill_at"
    "$cluster_fixture" await-leader "$cluster_state"
    echo "$EPOCHREALTIME" > "$dir/leader_at"
    # Until each loop has had a run that started after the new leader took
    # over and showed the value (so every run that met the failover ended),
    # for at most 90 s; then a second more.
    local give_up=$((SECONDS + 90))
    until shown_since "$dir/orvantis-guid.log" "$(cat "$dir/leader_at")" "$guid_shown" &&
      shown_since "$dir/psql-until-loop.log" "$(cat "$dir/leader_at")" "$psql_shown"; do
      ((SECONDS < give_up)) || { echo "kill $kill: a loop showed nothing after the failover" >&2; break; }
      sleep 0.5
    done
    sleep 1
    touch "$work/stop-firing"
    wait "${pids[@]}"
  done
  echo
  bench/failover_runs.py "$work"/kill-*
  echo
  load "after"
  "$cluster_fixture" stop "$cluster_state"
}

for section in $sections; do
  case $section in
    confirmation | failover) "$section" ;;
    *) echo "unknown section: $section (confirmation, failover)" >&2; exit 2 ;;
  esac
  echo
done
