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
ini=$PANDRIVEL_HOME/arquivo.ini
# Sets data_home, pgdata and port; stops here, saying why, when the server does not start.
start_user_cluster "$ini"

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
usuario=admin

[dadosbanco]
login=pandrivel
senha=$pass
porta=$port
INI
  chmod 600 "$ini"
fi

# Upgrades the company database and, when it has no employee, adds "admin" with the password
# of [bd] senha (generated and written there when there is none): with usuario=admin above, the
# automatic login of every company prepared here.
"$here/build/release/pandrivel-setup"

exec "$here/build/release/pandrivel-mdfe" "$@"
