#!/usr/bin/env bash
# Builds kelto and runs every test. Usage: scripts/test.sh [PRESET]
# PRESET is a preset of CMakePresets.json: default (the usual build) or ci (the same build with
# warnings as errors).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j"$(nproc)"
