#!/usr/bin/env bash
# Private PostgreSQL and MariaDB servers for the tests, in a temporary folder, and a display of
# their own (an X server in memory with a window manager) for what only a real display shows.
#   test-servers.sh start DIR   starts them all and writes DIR/env (the addresses to export)
#   test-servers.sh stop DIR    stops them all and removes DIR
#   test-servers.sh start-pg DIR   starts PostgreSQL alone (a test's own server)
#   test-servers.sh start-display DIR   starts the displays alone
#   test-servers.sh pg-ctl DIR ARGS...   runs pg_ctl on that server as its user (restart, stop, start)
# DIR is the run's own: start makes it, or takes it only when it is the caller's own empty folder
# (not a link), and refuses any other; stop and pg-ctl act only on a folder of the caller's. The
# folders above DIR and the links on its way are root's or the caller's, and the folders others may
# write have the sticky bit, so nobody else can put another folder or a link in DIR's place; DIR is
# then used by the path judged, with no link in it, and start works from inside DIR. Every
# file in it is the caller's and 0600, and its folders 0700: DIR itself is 0711 when run as root,
# so that the PostgreSQL and MariaDB servers, run then as their own users, reach their data folders
# (pg/ and my/, theirs and 0700); nobody else lists it or creates anything in it. No password or
# cookie goes on a command line: they reach the programs through a pipe or a file of DIR.
set -euo pipefail
umask 077
here=$(cd "$(dirname "$0")" && pwd)
. "$here/db-common.sh"

cmd=${1:-}
dir=${2:-}

start_pg() {
  local user pass port data
  user=$(server_user postgres)
  pass=$(random_password)
  port=$(free_port)
  data="$dir/pg"
  mkdir pg
  chown -h "$user" pg
  # The password reaches initdb through a pipe of the server user's own shell: no file holds it.
  printf '%s\n' "$pass" |
    as_user "$user" bash -c 'IFS= read -r senha; exec "$0" "$@" --pwfile=<(printf "%s\n" "$senha")' \
      "$PG_BIN/initdb" -D "$data" -U pandrivel_test --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 \
      --no-sync >pg-initdb.log 2>&1 ||
    { cat pg-initdb.log >&2; return 1; }
  # A port found free may be taken before the server binds it (another run, a test's peer, a
  # client's own port): then another one, a few times; any other failure shows the server's log.
  local tentativa
  for tentativa in 1 2 3 4 5; do
    # Kept for a later start by pg-ctl.
    echo "-h 127.0.0.1 -p $port -k $data -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
      >pg-options
    as_user "$user" "$PG_BIN/pg_ctl" -D "$data" -l "$data/server.log" -w -t 120 -o "$(cat pg-options)" \
      start >/dev/null && break
    if [ "$tentativa" -lt 5 ] && as_user "$user" grep -q 'Address already in use' "$data/server.log"; then
      port=$(free_port)
      continue
    fi
    as_user "$user" tail -n 20 "$data/server.log" >&2
    return 1
  done
  {
    echo "export PANDRIVEL_TEST_PG_HOST=127.0.0.1"
    echo "export PANDRIVEL_TEST_PG_PORT=$port"
    echo "export PANDRIVEL_TEST_PG_USER=pandrivel_test"
    echo "export PANDRIVEL_TEST_PG_PASSWORD=$pass"
  } >>env
}

start_my() {
  local user pass port data root
  user=$(server_user mysql)
  pass=$(random_password)
  port=$(free_port)
  data="$dir/my"
  mkdir my
  chown -h "$user" my
  as_user "$user" mariadb-install-db --datadir="$data" --auth-root-authentication-method=socket \
    --skip-test-db >my-install.log 2>&1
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
  } >>env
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

# The test displays: X servers in memory at the smallest screen the program is made for, each on a
# display number it finds free itself, with a window manager of its own under a configuration of
# ours (tests/support/display) that runs no program. A server takes only clients holding its
# cookie (in DIR/xauthority, both displays' cookies, exported as XAUTHORITY) and listens on no TCP
# port. DIR/env gets PANDRIVEL_TEST_DISPLAY and the manager's process (PANDRIVEL_TEST_WM_PID: a
# test holds it to be a busy one) for openbox, and the same names ending in _ICEWM for icewm.
start_displays() {
  : >xauthority
  start_display openbox ""
  start_display icewm _ICEWM
  echo "export XAUTHORITY=$dir/xauthority" >>env
}

# Starts the X server and the window manager $1; their names in DIR/env end in $2.
start_display() {
  local wm=$1 suffix=$2 ready number cookie config
  ready="$dir/display-ready"
  cookie=$(mcookie)
  # The server's own file: that cookie for whatever number it takes (the server reads only the
  # cookies, at its start). The cookie goes to xauth on its input, here and below (printf is the
  # shell's own): a command's arguments are there for every local user to read.
  : >"xvfb-$wm.auth"
  printf 'ffff 0000  0000  0012 %s 0010 %s\n' "$(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n')" \
    "$cookie" | xauth -q -f "xvfb-$wm.auth" nmerge -
  mkfifo -m 600 display-ready
  # Held open for reading and writing: neither side's open waits for the other, and a read ends
  # at its time limit when a program dies before it writes.
  exec 4<>display-ready
  Xvfb -displayfd 3 -auth "xvfb-$wm.auth" -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>display-ready 4<&- >"xvfb-$wm.log" 2>&1 &
  echo $! >"xvfb-$wm.pid"
  ready_line number "o servidor X de teste (Xvfb, para o $wm)" "xvfb-$wm.log" || return 1
  printf 'add :%s MIT-MAGIC-COOKIE-1 %s\n' "$number" "$cookie" | xauth -q -f xauthority source -
  config="$dir/$wm"
  cp -R "$(dirname "$here")/tests/support/display/$wm" "$wm"
  case "$wm" in
    openbox)
      local rc
      rc=$(<openbox/rc.xml)
      printf '%s\n' "${rc//@MENU@/$config/menu.xml}" >openbox/rc.xml
      DISPLAY=":$number" XAUTHORITY="$dir/xauthority" openbox --config-file "$config/rc.xml" \
        --startup "/bin/sh -c 'echo pronto >$ready'" 4<&- >openbox.log 2>&1 &
      echo $! >openbox.pid
      ;;
    icewm)
      # icewm tells it is up by its check window only: wait for it on the display.
      DISPLAY=":$number" XAUTHORITY="$dir/xauthority" ICEWM_PRIVCFG="$config" icewm \
        4<&- >icewm.log 2>&1 &
      echo $! >icewm.pid
      ( for _ in $(seq 1 600); do
          DISPLAY=":$number" XAUTHORITY="$dir/xauthority" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
            grep -q 'window id' && { echo pronto >display-ready; exit 0; }
          kill -0 "$(cat icewm.pid)" 2>/dev/null || exit 1
          sleep 0.1
        done ) 4<&- &
      ;;
  esac
  ready_line _ "o gerenciador de janelas de teste ($wm)" "$wm.log" || return 1
  exec 4<&-
  rm -f display-ready
  {
    echo "export PANDRIVEL_TEST_DISPLAY$suffix=:$number"
    echo "export PANDRIVEL_TEST_WM_PID$suffix=$(cat "$wm.pid")"
  } >>env
}

# Whether that process runs (an ended one nobody waited for yet does not).
running() {
  local estado
  estado=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $estado != Z* ]]
}

# Ends a program started here and waits (a few seconds at most) until it is gone.
stop_pid_file() {
  local pid
  [ -f "$1" ] || return 0
  pid=$(cat "$1")
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do running "$pid" || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

stop_displays() {
  local wm
  for wm in openbox icewm; do
    # A test that ended while it held the window manager left it stopped.
    if [ -f "$dir/$wm.pid" ]; then kill -CONT "$(cat "$dir/$wm.pid")" 2>/dev/null || true; fi
    stop_pid_file "$dir/$wm.pid"
    stop_pid_file "$dir/xvfb-$wm.pid"
  done
}

# Refuses DIR, naming it, with the reason given; a message to the caller and a failure.
refuse_dir() {
  echo "A pasta dos servidores de teste $dir não serve: $1." >&2
  exit 1
}

# DIR's path judged name by name from "/" as it stands on disk: every folder and every link on the
# way root's or the caller's, and a folder others may write only with the sticky bit (nobody then
# renames or removes what is not theirs there). A link is followed once judged, the names it holds
# judged the same way. Anything else could let another user put a folder or a link of theirs in the
# place of DIR, or of a folder on the way, between the checks below and their use. From here on
# $dir is the path judged, with no link in it: nothing is read through a link again.
check_parents() {
  local eu resto base p nome proximo dono modo saltos=0
  eu=$(id -u)
  case "$dir" in /*) resto=$dir ;; *) resto=$PWD/$dir ;; esac
  while [[ $resto == ?*/ ]]; do resto=${resto%/}; done
  base=${resto##*/}
  resto=${resto%/*}
  case "$base" in ''|.|..) refuse_dir "não é o nome de uma pasta (dê o caminho da pasta nova)" ;; esac
  p=/
  while :; do
    read -r dono modo < <(stat -c '%u %a' -- "$p")
    [ "$dono" = 0 ] || [ "$dono" = "$eu" ] ||
      refuse_dir "está dentro de $p, que é do usuário $(stat -c %U -- "$p") (ele pode pôr outra pasta no lugar dela)"
    if (( 8#$modo & 8#022 )) && ! (( 8#$modo & 8#1000 )); then
      refuse_dir "está dentro de $p, em que outros usuários podem escrever sem o bit sticky (podem pôr outra pasta no lugar dela)"
    fi
    while :; do
      [ -n "$resto" ] || break 2
      nome=${resto%%/*}
      if [[ $resto == */* ]]; then resto=${resto#*/}; else resto=; fi
      case "$nome" in
        ''|.) continue ;;
        ..) p=$(dirname -- "$p"); continue ;;
      esac
      proximo=${p%/}/$nome
      [ -L "$proximo" ] || break
      dono=$(stat -c %u -- "$proximo")
      [ "$dono" = 0 ] || [ "$dono" = "$eu" ] ||
        refuse_dir "passa pelo link $proximo, que é do usuário $(stat -c %U -- "$proximo") (ele pode apontá-lo para outra pasta)"
      (( ++saltos <= 40 )) || refuse_dir "há links demais no caminho"
      nome=$(readlink -- "$proximo")
      case "$nome" in /*) p=/ ;; esac
      resto=$nome${resto:+/$resto}
    done
    [ -d "$proximo" ] || refuse_dir "a pasta em que ela fica não existe"
    p=$proximo
  done
  dir=${p%/}/$base
}

# Makes DIR, or takes it when it is the caller's own empty folder that is not a link; then it is
# 0700 (0711 as root, see above), holds an empty env and is the working folder: what follows
# writes there by names relative to it, and $dir is its full name.
take_dir() {
  [ -n "$dir" ] || { echo "uso: $0 $cmd DIR" >&2; exit 2; }
  check_parents
  local erro
  if ! erro=$(mkdir -m 700 -- "$dir" 2>&1); then
    [ -L "$dir" ] && refuse_dir "é um link (dê uma pasta nova ou uma pasta vazia sua)"
    [ -e "$dir" ] || refuse_dir "não foi criada ($erro)"
    [ -d "$dir" ] || refuse_dir "existe e não é uma pasta"
    [ "$(stat -c %u -- "$dir")" = "$(id -u)" ] ||
      refuse_dir "é do usuário $(stat -c %U -- "$dir"), não de $(id -un)"
    [ -z "$(ls -A -- "$dir")" ] ||
      refuse_dir "não está vazia (servidores iniciados ali antes se param com: $0 stop $dir)"
    chmod 700 -- "$dir"
  fi
  cd -P -- "$dir"
  [ "$(stat -c %u .)" = "$(id -u)" ] || refuse_dir "mudou de dono"
  dir=$(pwd -P)
  if [ "$(id -u)" -eq 0 ]; then chmod 711 .; fi
  : >env
}

# stop and pg-ctl act on a folder of the caller's that is not a link (none there: nothing to do).
own_dir() {
  [ -n "$dir" ] || { echo "uso: $0 $cmd DIR" >&2; exit 2; }
  [ -e "$dir" ] || [ -L "$dir" ] || return 1
  check_parents
  [ -L "$dir" ] && refuse_dir "é um link"
  [ -d "$dir" ] || refuse_dir "existe e não é uma pasta"
  [ "$(stat -c %u -- "$dir")" = "$(id -u)" ] || refuse_dir "é do usuário $(stat -c %U -- "$dir"), não de $(id -un)"
}

case "$cmd" in
  start)
    take_dir
    start_pg
    start_my
    start_displays
    ;;
  start-pg)
    take_dir
    start_pg
    ;;
  start-display)
    take_dir
    start_displays
    ;;
  pg-ctl)
    own_dir || refuse_dir "não existe"
    shift 2
    as_user "$(server_user postgres)" "$PG_BIN/pg_ctl" -D "$dir/pg" -l "$dir/pg/server.log" -w -t 60 \
      -o "$(cat "$dir/pg-options")" "$@" >/dev/null
    ;;
  stop)
    own_dir || exit 0
    if [ -d "$dir/pg" ]; then
      as_user "$(server_user postgres)" "$PG_BIN/pg_ctl" -D "$dir/pg" -m immediate stop >/dev/null 2>&1 || true
    fi
    if [ -f "$dir/my/mysqld.pid" ]; then
      kill "$(cat "$dir/my/mysqld.pid")" 2>/dev/null || true
      for _ in $(seq 1 50); do [ -f "$dir/my/mysqld.pid" ] || break; sleep 0.1; done
    fi
    stop_displays
    rm -rf -- "$dir"
    ;;
  *)
    echo "uso: $0 start|start-pg|start-display|stop DIR | pg-ctl DIR ARGS..." >&2
    exit 2
    ;;
esac
