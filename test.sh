#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (sanitizers on), starts private
# PostgreSQL and MariaDB servers, runs every test and stops the servers; beside the tests, at the
# lowest priority, builds the libraries and programs with clang, warnings as errors. Any failure
# fails the script.
set -uo pipefail
cd "$(dirname "$0")"

t0=$(date +%s)
# The build takes about 3 GB here and the compiler cache up to 5 GB more: a full disk shows only
# as a failed link, so say it first.
livre=$(df -Pk . | awk 'NR == 2 { print int($4 / 1048576) }')
echo "Espaço livre em disco: ${livre} GB"
if [ "${livre:-0}" -lt 8 ]; then
  echo "Aviso: menos de 8 GB livres; a compilação e o cache do compilador podem não caber." >&2
fi
scripts/install-deps.sh || exit 1
t1=$(date +%s)

. scripts/ccache-env.sh
ccache -z >/dev/null 2>&1
# One shard per core this run may use (nproc follows taskset and CPU quotas).
cmake --preset dev -DPANDRIVEL_TEST_SHARDS="$(nproc)" >/dev/null || exit 1
cmake --build --preset dev || exit 1
t2=$(date +%s)

# The libraries and programs with clang, no tests, warnings as errors (the tree stays clang-clean):
# built beside the tests at the lowest priority, so it takes only the time the tests leave idle
# (waiting on the servers, the displays, their peers) and never slows them.
clang_log=build/clang-ci.log
clang_fim=build/clang-ci.fim
rm -f "$clang_fim"
mkdir -p build
# A process group of its own (set -m), so that stopping it stops its compilers too.
set -m
(
  inicio=$(date +%s)
  nice -n 19 cmake --preset clang -B build/clang-ci -DPANDRIVEL_TESTS=OFF -DPANDRIVEL_BENCH=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null &&
    nice -n 19 cmake --build build/clang-ci
  rc=$?
  echo "$rc $(($(date +%s) - inicio))" >"$clang_fim"
) </dev/null >"$clang_log" 2>&1 &
clang_pid=$!
set +m

servers=$(mktemp -d /tmp/pandrivel-test.XXXXXX)
t3=
t4=
summary() {
  [ -n "$t3" ] || t3=$(date +%s)
  # Stopped early (a failure before the tests ended): the clang build goes with the run.
  [ -n "$t4" ] || kill -- "-$clang_pid" 2>/dev/null
  scripts/test-servers.sh stop "$servers"
  clang=
  if [ -n "$t4" ] && [ -f "$clang_fim" ]; then
    clang="; compilação clang: $(cut -d' ' -f2 "$clang_fim") s, ao lado dos testes, $((t4 - t3)) s depois deles"
  fi
  echo "Instalação: $((t1 - t0)) s; compilação: $((t2 - t1)) s; testes: $((t3 - t2)) s$clang"
  ccache --print-stats 2>/dev/null | awk -F'\t' '
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hit += $2 }
    $1 == "cache_miss" { miss = $2 }
    END { if (hit + miss > 0) printf "ccache: %d de %d compilações no cache (%.1f%%)\n", hit, hit + miss, 100 * hit / (hit + miss) }'
}
trap summary EXIT
scripts/test-servers.sh start "$servers" || exit 1
# shellcheck disable=SC1091
. "$servers/env"

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

ctest --preset dev -j "$(nproc)" "$@"
resultado=$?
t3=$(date +%s)

wait "$clang_pid"
t4=$(date +%s)
if [ "$(cut -d' ' -f1 "$clang_fim" 2>/dev/null)" != 0 ]; then
  echo "A compilação com clang falhou (build/clang-ci.log):" >&2
  grep -E -B2 -A12 'FAILED:|error:|CMake Error' "$clang_log" | head -n 200 >&2
  resultado=1
fi
exit "$resultado"
