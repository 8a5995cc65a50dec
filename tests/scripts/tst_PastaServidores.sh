#!/usr/bin/env bash
# test-servers.sh's folder is the test run's own: start makes it, or takes the caller's own empty
# folder, and refuses another user's folder, a link, a folder that is not empty, a file and a
# folder inside one that another user may change (theirs, or others may write there without the
# sticky bit), naming it and writing nothing there; stop refuses them too. Started under umask 000,
# every file in it is the caller's and 0600 (the ready-line FIFO too), its folders 0700, the
# servers' data folders theirs and 0700, the folder itself 0711 as root (0700 otherwise); another
# local user reading every command line and environment in /proc meanwhile finds no cookie of the
# displays and no password of the servers.
#   tst_PastaServidores.sh <repository folder>
set -uo pipefail
raiz=$1
servidores=$raiz/scripts/test-servers.sh

tmp=$(mktemp -d /tmp/pandrivel-pasta.XXXXXX)
chmod 755 "$tmp"
encerra() {
  for d in "$tmp/nova" "$tmp/vazia"; do
    [ -d "$d" ] && [ ! -L "$d" ] && "$servidores" stop "$d" >/dev/null 2>&1
  done
  rm -rf "$tmp"
}
trap encerra EXIT

# shellcheck source=recusa-comum.sh
. "$(dirname "$0")/recusa-comum.sh"

# A link to an empty folder of ours, and one to nowhere: refused, nothing made or written there.
mkdir -m 700 "$tmp/alvo"
ln -s "$tmp/alvo" "$tmp/link"
recusa "$tmp/link" "é um link"
ln -s "$tmp/nada" "$tmp/link-solto"
recusa "$tmp/link-solto" "é um link"
[ -z "$(ls -A "$tmp/alvo")" ] && [ ! -e "$tmp/nada" ] || falha "algo foi escrito pelo link"

# A folder of ours that is not empty, and a file.
mkdir -m 700 "$tmp/cheia"
echo antigo >"$tmp/cheia/env"
recusa "$tmp/cheia" "não está vazia"
[ "$(cat "$tmp/cheia/env")" = antigo ] && [ "$(ls -A "$tmp/cheia")" = env ] || falha "a pasta não vazia mudou"
echo arquivo >"$tmp/arquivo"
recusa "$tmp/arquivo" "não é uma pasta"

# Inside a folder others may write without the sticky bit, or further down: another user could
# rename it away and put theirs in its place. Refused, nothing made there.
mkdir -m 777 "$tmp/aberta"
recusa "$tmp/aberta/srv" "está dentro de $tmp/aberta, em que outros usuários podem escrever sem o bit sticky"
mkdir -m 755 "$tmp/aberta/fechada"
recusa "$tmp/aberta/fechada/srv" "está dentro de $tmp/aberta, em que outros"
[ "$(ls -A "$tmp/aberta")" = fechada ] && [ -z "$(ls -A "$tmp/aberta/fechada")" ] || falha "algo foi feito na pasta aberta"

# stop touches no link and no folder of another user's.
mkdir -m 700 "$tmp/guardada"
echo dado >"$tmp/guardada/env"
ln -s "$tmp/guardada" "$tmp/link-guardada"
"$servidores" stop "$tmp/link-guardada" >/dev/null 2>&1 && falha "stop aceitou um link"
[ -f "$tmp/guardada/env" ] || falha "stop por um link apagou a pasta"

# Another user's empty folder (as root; skipped elsewhere, failed under CI).
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 755 "$tmp/alheia"
  chown 65534:65534 "$tmp/alheia"
  recusa "$tmp/alheia" "é do usuário"
  recusa "$tmp/alheia/srv" "está dentro de $tmp/alheia, que é do usuário"
  [ -z "$(ls -A "$tmp/alheia")" ] || falha "algo foi escrito na pasta de outro usuário"
  setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "echo dele >'$tmp/alheia/env'"
  "$servidores" stop "$tmp/alheia" >/dev/null 2>&1 && falha "stop aceitou a pasta de outro usuário"
  [ -f "$tmp/alheia/env" ] || falha "stop apagou a pasta de outro usuário"
elif [ "${CI:-}" = true ]; then
  falha "sob CI o teste roda como root (para fazer a pasta de outro usuário)"
else
  echo "(sem a pasta de outro usuário: rode como root)"
fi

# The caller's own empty folder is taken (test.sh's mktemp -d), and stop removes it.
mkdir -m 700 "$tmp/vazia"
"$servidores" start-display "$tmp/vazia" >"$tmp/saida" 2>&1 || falha "a pasta vazia própria foi recusada: $(cat "$tmp/saida")"
grep -q PANDRIVEL_TEST_DISPLAY_ICEWM "$tmp/vazia/env" 2>/dev/null || falha "a pasta vazia própria ficou sem env"
"$servidores" stop "$tmp/vazia" || falha "stop falhou"
[ ! -e "$tmp/vazia" ] || falha "stop deixou a pasta"

# Everything under umask 000, in a folder it makes. Xvfb is reached through a program of ours that
# notes the mode of the ready-line FIFO it is given; xauth and the MariaDB client through one that
# waits two seconds first, so that what their command lines hold stays there long enough to be read
# by a reader that shares a loaded processor.
mkdir "$tmp/bin"
xvfb=$(command -v Xvfb)
printf '#!/bin/sh\nstat -L -c %%a /proc/$$/fd/3 >>%s/modos-fifo\nexec %s "$@"\n' "$tmp" "$xvfb" >"$tmp/bin/Xvfb"
for programa in xauth mariadb; do
  printf '#!/bin/sh\nsleep 2\nexec %s "$@"\n' "$(command -v "$programa")" >"$tmp/bin/$programa"
done
chmod 755 "$tmp/bin"/*
# Another local user (as root; skipped elsewhere, failed under CI) reads, until start ends, every
# command line in /proc and every environment it may read, keeping each text once.
vigia=
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 700 "$tmp/vigia"
  chown 65534:65534 "$tmp/vigia"
  setpriv --reuid=65534 --regid=65534 --clear-groups bash -c '
    while [ ! -e "$1/fim" ]; do cat /proc/[0-9]*/cmdline /proc/[0-9]*/environ 2>/dev/null; done |
      tr "\0" "\n" | awk "!visto[\$0]++" >"$1/lido"' _ "$tmp/vigia" &
  vigia=$!
elif [ "${CI:-}" = true ]; then
  falha "sob CI o teste roda como root (para ler /proc como outro usuário)"
fi
(umask 000 && PATH=$tmp/bin:$PATH "$servidores" start "$tmp/nova") >"$tmp/saida" 2>&1 ||
  { falha "start falhou: $(cat "$tmp/saida")"; exit 1; }
if [ -n "$vigia" ]; then
  touch "$tmp/vigia/fim"
  wait "$vigia"
  # It saw start at work: the servers' and xauth's command lines.
  for visto in -displayfd "source"; do
    grep -qxF -- "$visto" "$tmp/vigia/lido" || falha "o outro usuário não viu \"$visto\" em /proc"
  done
  segredos=$(xauth -f "$tmp/nova/xauthority" list | awk '{print $3}'
    sed -n 's/^export PANDRIVEL_TEST_\(PG\|MY\)_PASSWORD=//p' "$tmp/nova/env")
  [ "$(wc -l <<<"$segredos")" = 4 ] || falha "não há os dois cookies e as duas senhas: $segredos"
  while IFS= read -r segredo; do
    [ -n "$segredo" ] || continue
    if grep -qF -- "$segredo" "$tmp/vigia/lido"; then
      falha "outro usuário leu em /proc um segredo dos servidores: $(grep -F -- "$segredo" "$tmp/vigia/lido" | head -n 3)"
    fi
  done <<<"$segredos"
fi
eu=$(id -u)
if [ "$eu" -eq 0 ]; then modo_pasta=711; pg=$(id -u postgres); my=$(id -u mysql); else modo_pasta=700; pg=$eu; my=$eu; fi
[ "$(stat -c '%u %a' "$tmp/nova")" = "$eu $modo_pasta" ] || falha "a pasta: $(stat -c '%U %a' "$tmp/nova")"
[ "$(stat -c '%u %a' "$tmp/nova/pg")" = "$pg 700" ] || falha "pg: $(stat -c '%U %a' "$tmp/nova/pg")"
[ "$(stat -c '%u %a' "$tmp/nova/my")" = "$my 700" ] || falha "my: $(stat -c '%U %a' "$tmp/nova/my")"
for f in env xauthority xvfb-openbox.auth xvfb-icewm.log openbox/rc.xml icewm/keys pg-options my-install.log; do
  [ -f "$tmp/nova/$f" ] || falha "sem $f"
done
while IFS= read -r -d '' f; do
  if [ -d "$f" ]; then esperado="$eu 700"; else esperado="$eu 600"; fi
  [ "$(stat -c '%u %a' "$f")" = "$esperado" ] || falha "$f: $(stat -c '%U %a %F' "$f")"
done < <(find "$tmp/nova" -mindepth 1 \( -path "$tmp/nova/pg" -o -path "$tmp/nova/my" \) -prune -o -print0)
[ "$(sort -u "$tmp/modos-fifo" 2>/dev/null | tr '\n' ' ')" = "600 " ] ||
  falha "o FIFO da linha de pronto: $(tr '\n' ' ' <"$tmp/modos-fifo" 2>/dev/null)"
"$servidores" stop "$tmp/nova" || falha "stop falhou"
[ ! -e "$tmp/nova" ] || falha "stop deixou a pasta"
exit "$falhas"
