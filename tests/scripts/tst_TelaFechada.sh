#!/usr/bin/env bash
# The test displays are the test run's own: test-servers.sh's displays (started here in a folder of
# this test's own, by the same routine as test.sh's) take no client without their cookie, none over
# TCP, none of another local user (nothing read or typed there), and neither a click on the root nor
# the window managers' usual menu keys open a menu or run a program.
#   tst_TelaFechada.sh <repository folder> <sonda_tela program>
set -uo pipefail
raiz=$1
sonda=$2

tmp=$(mktemp -d /tmp/pandrivel-tela.XXXXXX)
srv=$tmp/srv
# Open to others around the servers' folder, as /tmp is: only that folder keeps them out.
chmod 755 "$tmp"
encerra() {
  "$raiz/scripts/test-servers.sh" stop "$srv" >/dev/null 2>&1
  rm -rf "$tmp"
}
trap encerra EXIT

# Programs a window manager's menu or keys would run: each one that runs says so in a file.
mkdir "$tmp/bin"
for p in x-terminal-emulator xterm uxterm lxterminal sakura urxvt gnome-terminal xdg-open sensible-browser \
  x-www-browser www-browser firefox kfmclient amixer eject gnome-calculator xcalc icewm-menu-fdo \
  icewm-menu-xrandr icehelp icesh xscreensaver-command systemctl sudo top xclock mutt obconf \
  openbox-session icewm-session xlock slock xdg-terminal; do
  printf '#!/bin/sh\necho "%s $*" >>%s/rodou\n' "$p" "$tmp" >"$tmp/bin/$p"
  chmod 755 "$tmp/bin/$p"
done
# The managers start with those first in their PATH (a program named by its full path runs its
# own shell, which then finds them too).
PATH=$tmp/bin:$PATH "$raiz/scripts/test-servers.sh" start-display "$srv" ||
  { echo "FALHA: os displays de teste não iniciaram"; exit 1; }
# shellcheck disable=SC1091
. "$srv/env"

falhas=0
falha() { echo "FALHA: $*"; falhas=1; }

# Another local user, when this runs as root; skipped elsewhere (failed under CI).
outro=()
if [ "$(id -u)" -eq 0 ]; then
  outro=(setpriv --reuid=65534 --regid=65534 --clear-groups)
elif [ "${CI:-}" = true ]; then
  falha "sob CI o teste roda como root (para entrar como outro usuário)"
else
  echo "(sem as linhas de outro usuário: rode como root)"
fi

# The windows the probe lists now that it did not list before (one of the manager's own that
# closed meanwhile is none of them).
janelas_novas() { comm -13 <(printf '%s\n' "$antes" | sort) <(sort "$tmp/saida") | tr '\n' ' '; }

# Exit code of the probe, its stderr in $tmp/erro.
sonda_sai() { "$@" 2>"$tmp/erro" >"$tmp/saida"; echo $?; }

for wm in openbox icewm; do
  if [ "$wm" = openbox ]; then display=$PANDRIVEL_TEST_DISPLAY; pid=$PANDRIVEL_TEST_WM_PID
  else display=$PANDRIVEL_TEST_DISPLAY_ICEWM; pid=$PANDRIVEL_TEST_WM_PID_ICEWM; fi
  numero=${display#:}
  echo "--- $wm em $display ---"

  rc=$(sonda_sai env DISPLAY="$display" "$sonda" conecta)
  [ "$rc" -eq 0 ] || falha "$wm: com o cookie a conexão falhou ($rc): $(cat "$tmp/erro")"

  # Without a cookie, and with a cookie of another server.
  rc=$(sonda_sai env DISPLAY="$display" XAUTHORITY=/dev/null "$sonda" conecta)
  echo "sem o cookie: saída $rc, $(head -c 200 "$tmp/erro" | tr '\n' ' ')"
  [ "$rc" -eq 3 ] && grep -q "Authorization required" "$tmp/erro" ||
    falha "$wm: sem o cookie o servidor não recusou ($rc)"
  : >"$tmp/outro-cookie"
  xauth -q -f "$tmp/outro-cookie" add "$display" MIT-MAGIC-COOKIE-1 "$(mcookie)"
  rc=$(sonda_sai env DISPLAY="$display" XAUTHORITY="$tmp/outro-cookie" "$sonda" conecta)
  echo "outro cookie: saída $rc, $(head -c 200 "$tmp/erro" | tr '\n' ' ')"
  [ "$rc" -eq 3 ] && grep -q "Invalid MIT-MAGIC-COOKIE-1 key" "$tmp/erro" ||
    falha "$wm: com outro cookie o servidor não recusou ($rc)"

  # No TCP port of the display, on either loopback.
  for endereco in 127.0.0.1 ::1; do
    if (exec 3<>"/dev/tcp/$endereco/$((6000 + numero))") 2>/dev/null; then
      falha "$wm: o display escuta em TCP ($endereco porta $((6000 + numero)))"
    fi
  done

  if [ ${#outro[@]} -gt 0 ]; then
    # The cookie is out of its reach, and without it nothing is read or typed on the display.
    "${outro[@]}" cat "$XAUTHORITY" >/dev/null 2>&1 && falha "$wm: outro usuário leu o arquivo do cookie"
    "${outro[@]}" cat "$srv/env" >/dev/null 2>&1 && falha "$wm: outro usuário leu $srv/env"
    for acao in conecta pixels "clique 500 400 3" "teclas 0xffe9+0xffe3+0x74"; do
      # shellcheck disable=SC2086
      rc=$(sonda_sai "${outro[@]}" env DISPLAY="$display" XAUTHORITY="$XAUTHORITY" "$sonda" $acao)
      [ "$rc" -eq 3 ] || falha "$wm: outro usuário, '$acao': o servidor não recusou ($rc) $(cat "$tmp/saida")"
    done
    echo "outro usuário: saída $rc, $(head -c 200 "$tmp/erro" | tr '\n' ' ')"
  fi

  # A click of each button on the root, then the usual menu keys, with no window of a program
  # there: no window opens.
  rc=$(sonda_sai env DISPLAY="$display" "$sonda" janelas)
  [ "$rc" -eq 0 ] || falha "$wm: as janelas não foram lidas ($rc): $(cat "$tmp/erro")"
  antes=$(cat "$tmp/saida")
  env DISPLAY="$display" "$sonda" clique 600 500 1 2 3 || falha "$wm: os cliques não foram enviados"
  rc=$(sonda_sai env DISPLAY="$display" "$sonda" janelas)
  [ "$rc" -eq 0 ] || falha "$wm: as janelas não foram lidas ($rc): $(cat "$tmp/erro")"
  novas=$(janelas_novas)
  [ -z "$novas" ] || falha "$wm: um clique na raiz abriu janelas: $novas (antes: $(printf '%s' "$antes" | tr '\n' ' '))"
  # Super+e, Alt+space, Ctrl+Escape, Shift+Escape, Alt+Ctrl+t, Alt+Ctrl+space, Alt+Ctrl+Delete,
  # Alt+Ctrl+Escape, Alt+F1, Alt+F2, Alt+F3, Menu, Super, Alt+Ctrl+b, Alt+Ctrl+s, the calculator,
  # home page and search keys, Super+p.
  env DISPLAY="$display" "$sonda" teclas 0xffeb+0x65 0xffe9+0x20 0xffe3+0xff1b 0xffe1+0xff1b \
    0xffe9+0xffe3+0x74 0xffe9+0xffe3+0x20 0xffe9+0xffe3+0xffff 0xffe9+0xffe3+0xff1b 0xffe9+0xffbe \
    0xffe9+0xffbf 0xffe9+0xffc0 0xff67 0xffeb 0xffe9+0xffe3+0x62 0xffe9+0xffe3+0x73 0x1008ff1d \
    0x1008ff18 0x1008ff1b 0xffeb+0x70 || falha "$wm: as teclas não foram enviadas"
  rc=$(sonda_sai env DISPLAY="$display" "$sonda" janelas)
  [ "$rc" -eq 0 ] || falha "$wm: as janelas não foram lidas ($rc): $(cat "$tmp/erro")"
  novas=$(janelas_novas)
  [ -z "$novas" ] || falha "$wm: as teclas abriram janelas: $novas (antes: $(printf '%s' "$antes" | tr '\n' ' '))"
  filhos=$(ps -o pid=,args= --ppid "$pid")
  [ -z "$filhos" ] || falha "$wm: o gerenciador iniciou programas: $filhos"
done

# A program a manager started writes a moment after the check above (the manager had forked it
# before it framed the window): given that moment.
sleep 2
if [ -s "$tmp/rodou" ]; then
  falha "os gerenciadores rodaram programas: $(tr '\n' ';' <"$tmp/rodou")"
fi
exit "$falhas"
