#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A fleet: RUNS (default 1000) runs of `orvantis-guid --print` started at once
# against one PostgreSQL server over its Unix socket, and over the Unix socket
# of a pgbouncer in front of it, next to the same fleet of psql reading the
# same value. Each way twice: quiet, and busy as the fleet arrives (the process
# that owns the socket is stopped with SIGSTOP for 1.5 s, so its queue of
# connections fills up and the kernel refuses the rest at once with
# "Resource temporarily unavailable"). Goal: every run shows the GUID.
#
#   bench/postgresql-fleet.sh [BUILD_DIR]    (default: build/ci)
#
# Prints, for each way, how many runs of each program succeeded and the time
# that the whole fleet took, and the program's time as a ratio of psql's
# fleet. Starts a throwaway server (tests/fixtures/postgresql-server) and a
# pgbouncer of its own, and stops them at the end. Needs the postgresql and
# pgbouncer packages.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/ci}
runs=${RUNS:-1000}
guid=$PWD/$build/bin/orvantis-guid
[[ -x $guid ]] || { echo "no $guid: build first (cmake --build --preset ci)" >&2; exit 1; }

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    setpriv --reuid=postgres --regid=postgres --init-groups -- "$@"
  else
    "$@"
  fi
}

work=$(mktemp -d /tmp/orvantis-fleet-XXXXXX)
chmod 755 "$work"
state=$work/server.state
cleanup() {
  [[ -s $work/pgbouncer/pid ]] && kill "$(cat "$work/pgbouncer/pid")" 2> /dev/null || true
  tests/fixtures/postgresql-server stop "$state"
  rm -rf "$work"
}
trap cleanup EXIT
tests/fixtures/postgresql-server start "$state" -c max_connections=200
value_of() { sed -n "s/^$1=//p" "$state"; }
port=$(value_of port)
socket=$(value_of socket)
psql=$(value_of bindir)/psql
export PGPASSWORD
PGPASSWORD=$(value_of password)
"$psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres -d postgres \
  -c 'CREATE DATABASE bench'
"$psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres -d bench \
  -f bench/postgresql-table.sql
unset PGPASSWORD

# pgbouncer on a socket of its own, with room for the whole fleet.
mkdir "$work/pgbouncer"
pooler_port=$((port + 1))
printf '"orvantis" "orvantis-pw"\n' > "$work/pgbouncer/users"
cat > "$work/pgbouncer/pgbouncer.ini" << INI
[databases]
* = host=127.0.0.1 port=$port
[pgbouncer]
listen_addr =
listen_port = $pooler_port
unix_socket_dir = $work/pgbouncer
auth_type = scram-sha-256
auth_file = $work/pgbouncer/users
pool_mode = transaction
default_pool_size = 20
max_client_conn = $((runs + 100))
logfile = $work/pgbouncer/log
pidfile = $work/pgbouncer/pid
INI
[[ $(id -u) -eq 0 ]] && chown -R postgres:postgres "$work/pgbouncer"
ulimit -n "$((runs * 2 + 200))"
as_owner pgbouncer -d -q "$work/pgbouncer/pgbouncer.ini"
for _ in $(seq 100); do [[ -s $work/pgbouncer/pid ]] && break; sleep 0.05; done

mkdir "$work/home"
printf '*:*:*:orvantis:orvantis-pw\n' > "$work/home/.pgpass"
chmod 600 "$work/home/.pgpass"
printf '[Orvantis]\ntype = POSTGRESQL\nconnection = host=%s port=%s dbname=bench\nuser = orvantis\ndeadline = 30\n' \
  "$socket" "$port" > "$work/server.ini"
printf '[Orvantis]\ntype = POSTGRESQL\nconnection = host=%s port=%s dbname=bench\nuser = orvantis\ndeadline = 30\n' \
  "$work/pgbouncer" "$pooler_port" > "$work/pooler.ini"
expected=$(env -i HOME="$work/home" PATH=/usr/bin:/bin ORVANTIS_DATASOURCES="$work/server.ini" \
  "$guid" --print)

# Starts the fleet of `program` over `way` at once, stopping the process
# `busy` (a pid, or none) for 1.5 s as it arrives; prints "successes seconds".
fleet() {
  local program=$1 way=$2 busy=$3 host=$socket at=$port out=$work/fleet
  [[ $way == pooler ]] && host=$work/pgbouncer && at=$pooler_port
  rm -rf "$out"
  mkdir "$out"
  local command=("$guid" --print)
  [[ $program == psql ]] &&
    command=("$psql" -X -A -t -w -h "$host" -p "$at" -U orvantis -d bench
      -c 'SELECT "Data" FROM scid LIMIT 1')
  if [[ -n $busy ]]; then
    kill -STOP "$busy"
    (sleep 1.5; kill -CONT "$busy") &
  fi
  local start pids=()
  start=$(date +%s.%N)
  for ((i = 0; i < runs; i++)); do
    env -i HOME="$work/home" PATH=/usr/bin:/bin ORVANTIS_DATASOURCES="$work/$way.ini" \
      "${command[@]}" > "$out/$i" 2> /dev/null &
    pids+=($!)
  done
  local ok=0 pid
  for pid in "${pids[@]}"; do wait "$pid" && ok=$((ok + 1)) || true; done
  echo "$ok $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')"
  wait
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $runs runs a fleet"
printf '| way | orvantis-guid shows the GUID | psql succeeds | fleet time, orvantis-guid / psql |\n'
printf '|---|---:|---:|---:|\n'
for way in server pooler; do
  for load in quiet busy; do
    busy=
    if [[ $load == busy ]]; then
      if [[ $way == server ]]; then busy=$(head -n 1 "$(value_of data)/postmaster.pid")
      else busy=$(cat "$work/pgbouncer/pid"); fi
    fi
    read -r guid_ok guid_seconds < <(fleet guid "$way" "$busy")
    shown=$(cat "$work"/fleet/* | grep -cxF "$expected" || true)
    sleep 2
    read -r psql_ok psql_seconds < <(fleet psql "$way" "$busy")
    sleep 2
    printf '| %s socket, %s | %s (%s right) of %s | %s of %s | %.2f (%.1f s / %.1f s) |\n' \
      "$way" "$load" "$guid_ok" "$shown" "$runs" "$psql_ok" "$runs" \
      "$(awk -v a="$guid_seconds" -v b="$psql_seconds" 'BEGIN { print a / b }')" \
      "$guid_seconds" "$psql_seconds"
  done
done
