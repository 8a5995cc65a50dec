# Shared by the scripts that start private database servers. Source it.

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

# True when a program listens on that TCP port of 127.0.0.1.
port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A TCP port on 127.0.0.1 nobody listens on.
free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$(( (RANDOM % 20000) + 20000 ))
    if ! port_in_use "$p"; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

# The first port from the given one up that nobody listens on.
free_port_from() {
  local p
  for ((p = $1; p <= 65535; p++)); do
    if ! port_in_use "$p"; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

# Runs a command as the given system user when we are root (servers refuse to run as root).
as_user() {
  local user=$1; shift
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$user" -- "$@"; else "$@"; fi
}

server_user() {
  if [ "$(id -u)" -eq 0 ]; then echo "$1"; else id -un; fi
}

random_password() {
  head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20
}

wait_port() {
  for _ in $(seq 1 100); do
    port_in_use "$1" && return 0
    sleep 0.1
  done
  return 1
}

# The private cluster run.sh keeps for this user: made on the first run, started when it is not
# running. Sets data_home, pgdata and port for the caller. When the server does not start it
# names the port, the log (with what the server wrote there) and PANDRIVEL_PG_PORT, and fails.
# The argument is the program's arquivo.ini, named too when it already holds a port.
start_user_cluster() {
  local ini=${1:-} pg_user cluster_home pass pwfile log size_before saida novo livre
  data_home=${XDG_DATA_HOME:-$HOME/.local/share}/pandrivel
  pgdata=$data_home/pgdata
  pg_user=$(server_user postgres)
  # As root the cluster lives in a folder the server user owns: no home folder is opened to it.
  # A cluster made there by an earlier run stays where it is.
  if [ "$(id -u)" -eq 0 ] && [ ! -f "$pgdata/PG_VERSION" ]; then
    cluster_home=${PANDRIVEL_PG_HOME:-/var/lib/pandrivel}
    mkdir -p "$cluster_home"
    chown -h "$pg_user" "$cluster_home"
    chmod 700 "$cluster_home"
    pgdata=$cluster_home/pgdata
  fi
  port=${PANDRIVEL_PG_PORT:-54329}
  mkdir -p "$data_home"

  if [ ! -f "$pgdata/PG_VERSION" ]; then
    pass=$(random_password)
    mkdir -p "$pgdata"
    chmod 700 "$pgdata"
    pwfile=$(mktemp)
    printf '%s\n' "$pass" >"$pwfile"
    chown -h "$pg_user" "$pgdata" "$pwfile"
    as_user "$pg_user" "$PG_BIN/initdb" -D "$pgdata" -U pandrivel --pwfile="$pwfile" \
      --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
    rm -f "$pwfile"
    printf '%s\n' "$pass" >"$data_home/senha-banco"
    chmod 600 "$data_home/senha-banco"
  fi
  if as_user "$pg_user" "$PG_BIN/pg_ctl" -D "$pgdata" status >/dev/null 2>&1; then
    return 0
  fi
  log=$pgdata/server.log
  size_before=$(stat -c %s "$log" 2>/dev/null || echo 0)
  if saida=$(as_user "$pg_user" "$PG_BIN/pg_ctl" -D "$pgdata" -l "$log" -w -t 60 \
      -o "-h 127.0.0.1 -p $port -k $pgdata" start 2>&1); then
    return 0
  fi
  # Only what this start wrote: the log keeps every earlier start too.
  novo=$(tail -c +"$((size_before + 1))" "$log" 2>/dev/null | tail -n 12 || true)
  {
    echo "O PostgreSQL do Pandrivel não iniciou na porta $port de 127.0.0.1."
    if [ -n "$novo" ]; then
      echo "O que o servidor escreveu no registro $log:"
      printf '%s\n' "$novo" | sed 's/^/  /'
    else
      echo "O servidor nada escreveu no registro $log; o pg_ctl disse:"
      printf '%s\n' "$saida" | sed 's/^/  /'
    fi
    if printf '%s' "$novo" | grep -q 'Address already in use'; then
      echo "A porta $port já está em uso por outro programa. Escolha uma porta livre com PANDRIVEL_PG_PORT,"
      # A port checked free just now.
      livre=$(free_port_from "$((port + 1))") || livre=$(free_port) || livre=
      if [ -n "$livre" ]; then
        echo "por exemplo: PANDRIVEL_PG_PORT=$livre ./run.sh"
      fi
      if [ -n "$ini" ] && [ -f "$ini" ]; then
        echo "O programa se conecta à porta de $ini (seção [dadosbanco], porta): mude-a para a mesma."
      fi
    else
      echo "A porta vem de PANDRIVEL_PG_PORT ($port agora; 54329 quando não definida)."
    fi
  } >&2
  return 1
}
