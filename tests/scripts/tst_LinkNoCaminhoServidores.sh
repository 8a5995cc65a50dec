#!/usr/bin/env bash
# test-servers.sh judges every name of DIR's path, links included: a link of another local user's on
# the way (DIR's folder, one further up, or one a link of ours leads to) is refused, naming it, and
# nothing is made where it points, nor stopped through it; a link of ours leading to a folder others
# may write without the sticky bit is refused too. Through a link of ours to a folder of ours, DIR
# is taken, its env names the path judged (no link), and stop through that link stops the servers
# started.
# Once judged, DIR is used by the path judged: a link of ours on its way pointed elsewhere after
# that (right before stop removes DIR) changes nothing.
#   tst_LinkNoCaminhoServidores.sh <repository folder>
set -uo pipefail
raiz=$1
servidores=$raiz/scripts/test-servers.sh

# shellcheck source=recusa-comum.sh
. "$(dirname "$0")/recusa-comum.sh"

# Our link turned to another folder of ours right before stop removes DIR (by a command of the same
# name ahead in PATH): the folder judged goes, the other one stays.
troca=$(mktemp -d /tmp/pandrivel-troca.XXXXXX) || exit 1
mkdir -p "$troca/real/srv" "$troca/outra/srv" "$troca/bin"
echo dado >"$troca/real/srv/env"
echo dado >"$troca/outra/srv/env"
ln -s real "$troca/nosso"
printf '#!/usr/bin/env bash\nln -sfn outra %q\nexec %q "$@"\n' "$troca/nosso" "$(command -v rm)" >"$troca/bin/rm"
chmod 755 "$troca/bin/rm"
PATH="$troca/bin:$PATH" "$servidores" stop "$troca/nosso/srv" >"$troca/saida" 2>&1 ||
  falha "stop pelo link nosso falhou: $(cat "$troca/saida")"
[ "$(readlink "$troca/nosso")" = outra ] || falha "o link não foi trocado antes de remover a pasta"
[ ! -e "$troca/real/srv" ] || falha "stop deixou a pasta julgada"
[ -f "$troca/outra/srv/env" ] || falha "stop removeu a pasta para que o link aponta depois de julgado"
rm -rf "$troca"

if [ "$(id -u)" -ne 0 ]; then
  # Another user's link needs root to make (skipped elsewhere, failed under CI).
  [ "${CI:-}" = true ] && { echo "FALHA: sob CI o teste roda como root (para fazer o link de outro usuário)"; exit 1; }
  echo "(sem o link de outro usuário: rode como root)"
  exit "$falhas"
fi

tmp=$(mktemp -d /tmp/pandrivel-link.XXXXXX)
chmod 755 "$tmp"
encerra() {
  [ -d "$tmp/real/nossa" ] && "$servidores" stop "$tmp/real/nossa" >/dev/null 2>&1
  rm -rf "$tmp"
}
trap encerra EXIT

# Root's folders, and another user's link to them (which that user may point anywhere later).
mkdir -m 755 "$tmp/real" "$tmp/real/sub"
ln -s "$tmp/real" "$tmp/dele"
chown -h 65534:65534 "$tmp/dele"
ln -s dele "$tmp/nosso-para-dele"
mkdir -m 777 "$tmp/aberta"
mkdir -m 755 "$tmp/aberta/dentro"
ln -s aberta/dentro "$tmp/nosso-para-aberta"
dele="passa pelo link $tmp/dele, que é do usuário"
recusa "$tmp/dele/srv" "$dele"
recusa "$tmp/dele/sub/srv" "$dele"
recusa "$tmp/nosso-para-dele/srv" "$dele"
recusa "$tmp/nosso-para-aberta/srv" "está dentro de $tmp/aberta, em que outros usuários podem escrever sem o bit sticky"
[ "$(ls -A "$tmp/real")" = sub ] && [ -z "$(ls -A "$tmp/real/sub")" ] && [ -z "$(ls -A "$tmp/aberta/dentro")" ] ||
  falha "algo foi feito pelo link"

# stop through another user's link refuses and leaves the folder.
mkdir -m 700 "$tmp/real/guardada"
echo dado >"$tmp/real/guardada/env"
"$servidores" stop "$tmp/dele/guardada" >/dev/null 2>&1 && falha "stop aceitou um link de outro usuário no caminho"
[ -f "$tmp/real/guardada/env" ] || falha "stop pelo link de outro usuário apagou a pasta"

# Through a link of ours: taken, and named in env by the path judged.
ln -s real "$tmp/nosso"
"$servidores" start-display "$tmp/nosso/nossa" >"$tmp/saida" 2>&1 ||
  falha "a pasta por um link nosso foi recusada: $(cat "$tmp/saida")"
grep -qxF "export XAUTHORITY=$tmp/real/nossa/xauthority" "$tmp/real/nossa/env" 2>/dev/null ||
  falha "env não nomeia a pasta pelo caminho julgado: $(grep XAUTHORITY "$tmp/real/nossa/env" 2>/dev/null)"
pid=$(cat "$tmp/real/nossa/xvfb-openbox.pid" 2>/dev/null)
"$servidores" stop "$tmp/nosso/nossa" || falha "stop pelo link nosso falhou"
[ ! -e "$tmp/real/nossa" ] || falha "stop deixou a pasta"
# Ended, or left to its parent to collect.
estado=$(ps -o stat= -p "${pid:-0}" 2>/dev/null)
[ -n "$pid" ] && [[ -z $estado || $estado == Z* ]] || falha "stop deixou o servidor X $pid ($estado)"
exit "$falhas"
