#!/usr/bin/env bash
# Private PostgreSQL and MariaDB servers for the tests, in a temporary folder, and a display of
# their own (an X server in memory with a window manager) for what only a real display shows.
#   test-servers.sh start DIR   starts them all and writes DIR/env (the addresses to export)
#   test-servers.sh stop DIR    stops them all and removes DIR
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

# Reads into the variable $1 the line a program starting writes to the fifo held as fd 4; when
# none comes in time, closes the fifo, names the program ($2) and shows its log ($3).
ready_line() {
  if read -r -t 60 -u 4 "$1"; then
    return 0
  fi
  exec 4<&-
  echo "$2 não iniciou:" >&2
  cat "$3" >&2
  return 1
}

# An X server in memory at the smallest screen the program is made for, on a display number it
# finds free itself, and a window manager on it; DIR/env gets PANDRIVEL_TEST_DISPLAY and the
# manager's process (PANDRIVEL_TEST_WM_PID: a test holds it to be a busy one).
start_display() {
  local ready number
  ready="$dir/display-ready"
  mkfifo "$ready"
  # Held open for reading and writing: neither side's open waits for the other, and a read ends
  # at its time limit when a program dies before it writes.
  exec 4<>"$ready"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$ready" 4<&- >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  ready_line number "o servidor X de teste (Xvfb)" "$dir/xvfb.log" || return 1
  DISPLAY=":$number" openbox --startup "sh -c 'echo pronto >$ready'" 4<&- >"$dir/openbox.log" 2>&1 &
  echo $! >"$dir/openbox.pid"
  ready_line _ "o gerenciador de janelas de teste (openbox)" "$dir/openbox.log" || return 1
  exec 4<&-
  rm -f "$ready"
  {
    echo "export PANDRIVEL_TEST_DISPLAY=:$number"
    echo "export PANDRIVEL_TEST_WM_PID=$(cat "$dir/openbox.pid")"
  } >>"$dir/env"
}

# Ends a program started here and waits (a few seconds at most) until it is gone.
stop_pid_file() {
  local pid
  [ -f "$1" ] || return 0
  pid=$(cat "$1")
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

stop_display() {
  # A test that ended while it held the window manager left it stopped.
  if [ -f "$dir/openbox.pid" ]; then kill -CONT "$(cat "$dir/openbox.pid")" 2>/dev/null || true; fi
  stop_pid_file "$dir/openbox.pid"
  stop_pid_file "$dir/xvfb.pid"
}

case "$cmd" in
  start)
    mkdir -p "$dir"
    chmod 755 "$dir"
    : >"$dir/env"
    chmod 600 "$dir/env"
    start_pg
    start_my
    start_display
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
    stop_display
    rm -rf "$dir"
    ;;
  *)
    echo "uso: $0 start|start-pg|stop DIR | pg-ctl DIR ARGS..." >&2
    exit 2
    ;;
esac
