#!/usr/bin/env bash
# Private PostgreSQL and MariaDB servers for the tests, in a temporary folder.
#   test-servers.sh start DIR   starts both and writes DIR/env (the addresses to export)
#   test-servers.sh stop DIR    stops both and removes DIR
#   test-servers.sh start-pg DIR   starts PostgreSQL alone (a test's own server)
#   test-servers.sh pg-ctl DIR ARGS...   runs pg_ctl on that server as its user (restart, stop, start)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/db-common.sh"

cmd=$1
dir=$2

start_pg() {
  local user pass port data
  user=$(server_user postgres)
  pass=$(random_password)
  port=$(free_port)
  data="$dir/pg"
  mkdir -p "$data"
  printf '%s\n' "$pass" > "$dir/pgpass"
  chown -R "$user" "$data" "$dir/pgpass" 2>/dev/null || true
  as_user "$user" "$PG_BIN/initdb" -D "$data" -U pandrivel_test --pwfile="$dir/pgpass" \
    --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/pg-initdb.log" 2>&1 ||
    { cat "$dir/pg-initdb.log" >&2; return 1; }
  rm -f "$dir/pgpass"
  # Kept for a later start by pg-ctl.
  echo "-h 127.0.0.1 -p $port -k $data -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    >"$dir/pg-options"
  as_user "$user" "$PG_BIN/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 -o "$(cat "$dir/pg-options")" \
    start >/dev/null
  {
    echo "export PANDRIVEL_TEST_PG_HOST=127.0.0.1"
    echo "export PANDRIVEL_TEST_PG_PORT=$port"
    echo "export PANDRIVEL_TEST_PG_USER=pandrivel_test"
    echo "export PANDRIVEL_TEST_PG_PASSWORD=$pass"
  } >>"$dir/env"
}

start_my() {
  local user pass port data root
  user=$(server_user mysql)
  pass=$(random_password)
  port=$(free_port)
  data="$dir/my"
  mkdir -p "$data"
  chown -R "$user" "$data" 2>/dev/null || true
  as_user "$user" mariadb-install-db --datadir="$data" --auth-root-authentication-method=socket \
    --skip-test-db >"$dir/my-install.log" 2>&1
  as_user "$user" mariadbd --no-defaults --datadir="$data" --socket="$data/mysqld.sock" \
    --pid-file="$data/mysqld.pid" --bind-address=127.0.0.1 --port="$port" --skip-name-resolve \
    --innodb-flush-log-at-trx-commit=0 --innodb-buffer-pool-size=64M --max-connections=300 \
    --log-error="$data/server.log" >/dev/null 2>&1 &
  wait_port "$port" || { cat "$data/server.log" >&2; return 1; }
  root=$(id -un)
  mariadb --no-defaults --socket="$data/mysqld.sock" -u "$root" <<SQL
CREATE USER 'pandrivel_test'@'127.0.0.1' IDENTIFIED BY '$pass';
GRANT ALL PRIVILEGES ON *.* TO 'pandrivel_test'@'127.0.0.1' WITH GRANT OPTION;
SQL
  {
    echo "export PANDRIVEL_TEST_MY_HOST=127.0.0.1"
    echo "export PANDRIVEL_TEST_MY_PORT=$port"
    echo "export PANDRIVEL_TEST_MY_USER=pandrivel_test"
    echo "export PANDRIVEL_TEST_MY_PASSWORD=$pass"
  } >>"$dir/env"
}

case "$cmd" in
  start)
    mkdir -p "$dir"
    chmod 755 "$dir"
    : >"$dir/env"
    chmod 600 "$dir/env"
    start_pg
    start_my
    ;;
  start-pg)
    mkdir -p "$dir"
    chmod 755 "$dir"
    : >"$dir/env"
    chmod 600 "$dir/env"
    start_pg
    ;;
  pg-ctl)
    shift 2
    as_user "$(server_user postgres)" "$PG_BIN/pg_ctl" -D "$dir/pg" -l "$dir/pg/server.log" -w -t 60 \
      -o "$(cat "$dir/pg-options")" "$@" >/dev/null
    ;;
  stop)
    if [ -d "$dir/pg" ]; then
      as_user "$(server_user postgres)" "$PG_BIN/pg_ctl" -D "$dir/pg" -m immediate stop >/dev/null 2>&1 || true
    fi
    if [ -f "$dir/my/mysqld.pid" ]; then
      kill "$(cat "$dir/my/mysqld.pid")" 2>/dev/null || true
      for _ in $(seq 1 50); do [ -f "$dir/my/mysqld.pid" ] || break; sleep 0.1; done
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "uso: $0 start|start-pg|stop DIR | pg-ctl DIR ARGS..." >&2
    exit 2
    ;;
esac
