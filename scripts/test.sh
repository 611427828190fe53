#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# (unit, offscreen Qt and end-to-end tests under Xvfb). Benchmarks are built, not run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${KL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KL_CMAKE_ARGS:-} >/dev/null
cmake --build "$build"
cd "$build"
export LC_ALL=C.UTF-8
ctest --output-on-failure -j"$(nproc)" ${KL_CTEST_ARGS:-}
