#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# (unit, offscreen Qt and end-to-end tests under Xvfb). Benchmarks are built, not run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
build=${KL_BUILD_DIR:-build}
# Tests and benchmarks on even where scripts/run.sh configured the folder without them.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_TESTS=ON -DKL_BENCH=ON ${KL_CMAKE_ARGS:-} >/dev/null
cmake --build "$build"
cd "$build"
export LC_ALL=C.UTF-8
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --output-on-failure -j"$(nproc)" ${KL_CTEST_ARGS:-} | tee "$log"

# The end-to-end tests skip themselves when no Xvfb can be started. Here the packages for them have
# just been installed, so such a skip means the set-up is broken: fail rather than report success.
e2e=$(ctest -N -L e2e | sed -n 's/^ *Test *#[0-9]*: //p')
skipped=$(sed -n '/^The following tests did not run:/,$ s/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
if [ -n "$e2e" ] && [ -n "$skipped" ]; then
  unrun=$(grep -Fx -f <(printf '%s\n' "$e2e") <<<"$skipped" || true)
  if [ -n "$unrun" ]; then
    echo "End-to-end tests were skipped (is Xvfb there?):" >&2
    printf '%s\n' "$unrun" | sed 's/^/  /' >&2
    exit 1
  fi
fi
