# Sourced by the servers' folder tests: a failure noted, and a folder start-display must refuse.
# The caller sets $servidores and $tmp.
falhas=0
falha() { echo "FALHA: $*"; falhas=1; }

# Runs start-display on $1: it must fail, name the folder and say why ($2).
recusa() {
  local pasta=$1 motivo=$2
  if "$servidores" start-display "$pasta" >"$tmp/saida" 2>&1; then
    falha "$pasta ($motivo) foi aceita"
    "$servidores" stop "$pasta" >/dev/null 2>&1
    return
  fi
  echo "recusada: $(cat "$tmp/saida")"
  grep -qF "$pasta" "$tmp/saida" && grep -qF "$motivo" "$tmp/saida" ||
    falha "a recusa de $pasta não a nomeia com '$motivo': $(cat "$tmp/saida")"
}
