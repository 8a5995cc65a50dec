#!/usr/bin/env bash
# run.sh's database start with the port taken by another program: the message names the port,
# the server's log and what it wrote there, and a free port to give PANDRIVEL_PG_PORT. Runs only that start, on a
# cluster in a temporary folder (never the user's), with the port held by a listener of its own.
#   tst_PortaOcupada.sh <repository folder>
set -uo pipefail
raiz=$1
. "$raiz/scripts/db-common.sh"

tmp=$(mktemp -d /tmp/pandrivel-porta.XXXXXX)
# As root the server runs as postgres, which must reach its folder inside this one.
chmod 755 "$tmp"
ouvinte=
encerra() {
  [ -n "$ouvinte" ] && kill "$ouvinte" 2>/dev/null
  # A server that started after all is stopped before its folder goes.
  if [ -n "${pgdata:-}" ] && [ -f "$pgdata/postmaster.pid" ]; then
    as_user "$(server_user postgres)" "$PG_BIN/pg_ctl" -D "$pgdata" stop -m immediate >/dev/null 2>&1
  fi
  rm -rf "$tmp"
}
trap encerra EXIT

export HOME=$tmp/home XDG_DATA_HOME=$tmp/dados PANDRIVEL_PG_HOME=$tmp/cluster
mkdir -p "$HOME"
# The port and the next one are both taken: the suggestion must look further. Another program
# (a client's ephemeral port) may take a port between the check and the bind: then another pair.
for _ in $(seq 1 20); do
  for _ in $(seq 1 50); do
    porta=$(free_port)
    port_in_use "$((porta + 1))" || break
  done
  # Holds the ports until killed (perl is part of every Debian system).
  perl -MIO::Socket::INET -e '
    my @s = map { IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => $_, Listen => 1)
      or die "porta $_: $!\n" } @ARGV;
    $| = 1; print "ouvindo\n"; sleep 120;' "$porta" "$((porta + 1))" >"$tmp/ouvinte" &
  ouvinte=$!
  for _ in $(seq 1 50); do
    grep -q ouvindo "$tmp/ouvinte" 2>/dev/null && break
    kill -0 "$ouvinte" 2>/dev/null || break
    sleep 0.1
  done
  grep -q ouvindo "$tmp/ouvinte" && break
  kill "$ouvinte" 2>/dev/null
  wait "$ouvinte" 2>/dev/null
  ouvinte=
done
[ -n "$ouvinte" ] || { echo "o ouvinte não segurou duas portas seguidas"; exit 1; }
export PANDRIVEL_PG_PORT=$porta

start_user_cluster 2>"$tmp/erro"
rc=$?
echo "--- mensagem (saída $rc) ---"
cat "$tmp/erro"
echo "---"

falhas=0
[ "$rc" -ne 0 ] || { echo "FALHA: o início do servidor deu certo com a porta ocupada"; falhas=1; }
for esperado in "não iniciou na porta $porta" "$pgdata/server.log" "Address already in use" \
    "já está em uso" "PANDRIVEL_PG_PORT="; do
  grep -qF -- "$esperado" "$tmp/erro" || { echo "FALHA: a mensagem não diz: $esperado"; falhas=1; }
done
# The suggested port is one a server can take now: bound here, by another means than the check.
sugerida=$(sed -n 's/.*PANDRIVEL_PG_PORT=\([0-9]*\) \.\/run\.sh.*/\1/p' "$tmp/erro")
if [ -z "$sugerida" ] || [ "$sugerida" = "$porta" ] || [ "$sugerida" = "$((porta + 1))" ]; then
  echo "FALHA: porta sugerida ocupada ou ausente: '$sugerida'"
  falhas=1
elif ! perl -MIO::Socket::INET -e 'IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => $ARGV[0],
    Listen => 1) or die "porta $ARGV[0]: $!\n"' "$sugerida"; then
  echo "FALHA: a porta sugerida $sugerida não está livre"
  falhas=1
fi
# Only the server's lines of this start, not pg_ctl's own English summary.
if grep -q 'Examine the log output' "$tmp/erro"; then
  echo "FALHA: a mensagem repete o resumo do pg_ctl"
  falhas=1
fi
exit $falhas
