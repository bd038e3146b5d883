#!/usr/bin/env bash
# Sets up the machine, builds everything with warnings as errors and runs every
# test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DQC_WERROR=ON -DQC_BUILD_TESTS=ON
cmake --build build
ctest --test-dir build --output-on-failure -j"$(nproc)"
