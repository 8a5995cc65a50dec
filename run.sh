#!/usr/bin/env bash
# Installs what is missing, builds the program, makes sure this user's private PostgreSQL
# cluster runs, writes "arquivo.ini" on the first run and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
here=$PWD

# The program has windows: say so now rather than after the build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "O Pandrivel MDF-e precisa de uma sessão gráfica: nem DISPLAY nem WAYLAND_DISPLAY estão definidos." >&2
  echo "Rode ./run.sh num terminal da área de trabalho (ou por ssh -X), ou defina QT_QPA_PLATFORM." >&2
  exit 1
fi

scripts/install-deps.sh
# After the install: it looks for the PostgreSQL binaries.
. scripts/db-common.sh
. scripts/ccache-env.sh
cmake --preset release >/dev/null
cmake --build --preset release

export PANDRIVEL_HOME=${PANDRIVEL_HOME:-$here/build/release}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}/pandrivel
pgdata=$data_home/pgdata
pg_user=$(server_user postgres)
# As root the cluster lives in a folder the server user owns: no home folder is opened to it.
# A cluster made there by an earlier run stays where it is.
if [ "$(id -u)" -eq 0 ] && [ ! -f "$pgdata/PG_VERSION" ]; then
  cluster_home=${PANDRIVEL_PG_HOME:-/var/lib/pandrivel}
  mkdir -p "$cluster_home"
  chown "$pg_user" "$cluster_home"
  chmod 700 "$cluster_home"
  pgdata=$cluster_home/pgdata
fi
port=${PANDRIVEL_PG_PORT:-54329}
ini=$PANDRIVEL_HOME/arquivo.ini
mkdir -p "$data_home"

if [ ! -f "$pgdata/PG_VERSION" ]; then
  pass=$(random_password)
  mkdir -p "$pgdata"
  chmod 700 "$pgdata"
  pwfile=$(mktemp)
  printf '%s\n' "$pass" >"$pwfile"
  chown "$pg_user" "$pgdata" "$pwfile"
  as_user "$pg_user" "$PG_BIN/initdb" -D "$pgdata" -U pandrivel --pwfile="$pwfile" \
    --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
  rm -f "$pwfile"
  printf '%s\n' "$pass" >"$data_home/senha-banco"
  chmod 600 "$data_home/senha-banco"
fi
if ! as_user "$pg_user" "$PG_BIN/pg_ctl" -D "$pgdata" status >/dev/null 2>&1; then
  as_user "$pg_user" "$PG_BIN/pg_ctl" -D "$pgdata" -l "$pgdata/server.log" -w -t 60 \
    -o "-h 127.0.0.1 -p $port -k $pgdata" start >/dev/null
fi

if [ ! -f "$ini" ]; then
  pass=$(cat "$data_home/senha-banco")
  PGPASSWORD=$pass psql -h 127.0.0.1 -p "$port" -U pandrivel -d postgres -tAc \
    "SELECT 1 FROM pg_database WHERE datname = 'pandrivel'" | grep -q 1 ||
    PGPASSWORD=$pass psql -h 127.0.0.1 -p "$port" -U pandrivel -d postgres -qc "CREATE DATABASE pandrivel"
  umask 077
  cat >"$ini" <<INI
[bd]
host=127.0.0.1
nome=pandrivel

[dadosbanco]
login=pandrivel
senha=$pass
porta=$port
INI
  chmod 600 "$ini"
fi

# Upgrades the company database and, on the first run, adds the first employee as the
# automatic login of arquivo.ini.
"$here/build/release/pandrivel-setup"

exec "$here/build/release/pandrivel-mdfe" "$@"
