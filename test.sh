#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (sanitizers on), starts private
# PostgreSQL and MariaDB servers, runs every test and stops the servers.
set -uo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh || exit 1

t0=$(date +%s)
cmake --preset dev >/dev/null || exit 1
cmake --build --preset dev || exit 1
t1=$(date +%s)
echo "Compilação: $((t1 - t0)) s"

servers=$(mktemp -d /tmp/pandrivel-test.XXXXXX)
cleanup() { scripts/test-servers.sh stop "$servers"; }
trap cleanup EXIT
scripts/test-servers.sh start "$servers" || exit 1
# shellcheck disable=SC1091
. "$servers/env"

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

ctest --preset dev -j "$(nproc)" "$@"
status=$?
t2=$(date +%s)
echo "Testes: $((t2 - t1)) s"
exit $status
