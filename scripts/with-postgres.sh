#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server on loopback, runs the given command with its address in
# KAVREL_TEST_PG, and removes the server again.
set -euo pipefail
pg_bin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
port="${KAVREL_TEST_PG_PORT:-54329}"
data="$(mktemp -d /tmp/kavrel-pg.XXXXXX)"
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
    # The server refuses to run as root.
    chown postgres: "$data"
    as_pg=(runuser -u postgres --)
fi
stop_server() {
    "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$data/db" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$data"
}
trap stop_server EXIT

"${as_pg[@]}" "$pg_bin/initdb" -D "$data/db" -U kavrel --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$data/db" -l "$data/server.log" -w \
    -o "-p $port -k $data -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=100" start >/dev/null

export KAVREL_TEST_PG="postgresql://kavrel:kavrel@127.0.0.1:$port/postgres"
"$@"
