#!/usr/bin/env bash
# Installs what is missing, builds the application bundle and starts it.
# Arguments are passed to the program (for example: --data /path/to/Kennenlernen-Daten.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kennenlernen
exec build/Kennenlernen.app/kennenlernen "$@"
