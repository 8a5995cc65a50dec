#!/usr/bin/env bash
# The MDF-e writer's property test over 100,000 models with a fixed seed (not part of CI), in
# an optimised build without sanitizers (build/prop, made or brought up to date first). Prints
# the counts of ill-formed outputs, invalid outputs without an alert on the failing element
# and valid outputs that change when read back and written again.
# Usage: scripts/mdfe-propriedades.sh [models] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prop-build.sh
prop_build test_mdfe_unit
export PANDRIVEL_PROPRIEDADES_MODELOS="${1:-100000}"
export PANDRIVEL_PROPRIEDADES_SEMENTE="${2:-20261213}"
export QT_QPA_PLATFORM=offscreen
time "$build/tests/test_mdfe_unit" --gtest_filter='XmlWriterPropriedades.*' --gtest_brief=1
