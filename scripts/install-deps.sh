#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need. Idempotent and
# quiet when everything is there.
set -euo pipefail

packages=(
  build-essential clang cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-psql libqt6sql6-mysql libgl-dev libxcb1-dev qt6-translations-l10n
  libxml2-dev libxmlsec1-dev xmlsec1 libssl-dev openssl libcurl4-openssl-dev zlib1g-dev libzip-dev libpq-dev
  libzint-dev fonts-liberation2 poppler-utils zbar-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql-15 postgresql-client-15 mariadb-server mariadb-client
  locales util-linux procps fonts-dejavu-core acl
  xvfb xauth x11-utils openbox icewm libxcb-xtest0-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Instalando: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  # The server packages must not start their system-wide services: the tests run their own.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | as_root tee /usr/sbin/policy-rc.d >/dev/null
    as_root chmod +x /usr/sbin/policy-rc.d
    trap 'as_root rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tests run under the C and the Brazilian locales.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  as_root sed -i 's/^# *pt_BR.UTF-8 UTF-8/pt_BR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
