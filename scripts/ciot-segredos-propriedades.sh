#!/usr/bin/env bash
# The secrets masker's property test over 200,000 documents with a fixed seed (not part of CI),
# in an optimised build without sanitizers (build/prop, made or brought up to date first). A
# failure prints the seed of its document, the document and what the masker made of it.
# Usage: scripts/ciot-segredos-propriedades.sh [documents] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prop-build.sh
prop_build test_ciot_unit
export PANDRIVEL_PROPRIEDADES_SEGREDOS="${1:-200000}"
export PANDRIVEL_PROPRIEDADES_SEMENTE="${2:-20261215}"
export QT_QPA_PLATFORM=offscreen
time "$build/tests/test_ciot_unit" --gtest_filter='SegredosPropriedades.*' --gtest_brief=1
