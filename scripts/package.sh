#!/usr/bin/env bash
# Builds the Debian package of the program and prints the path of the .deb as its last line.
# Its library dependencies come from the binaries (dpkg-shlibdeps). KL_BUILD_DIR names the build
# folder (default: build-package, a release build without tests); an existing build folder is reused.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
build=${KL_BUILD_DIR:-build-package}
configure=()
[ -f "$build/CMakeCache.txt" ] || configure=(-DCMAKE_BUILD_TYPE=Release -DKL_TESTS=OFF -DKL_BENCH=OFF)
cmake -S . -B "$build" -G Ninja "${configure[@]}" >/dev/null
cmake --build "$build" --target kennenlernen
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$build/cpack.log" | tail -1)
[ -n "$deb" ] && [ -f "$deb" ] || { cat "$build/cpack.log"; echo "package.sh: no .deb was made" >&2; exit 1; }
dpkg-deb --field "$deb" Package Version Depends
echo "$deb"
