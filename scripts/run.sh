#!/usr/bin/env bash
# Installs what building and running needs, builds the application bundle and starts it.
# Arguments are passed to the program (for example: --data /path/to/Kennenlernen-Daten.txt). Without
# --data the participants are kept in the user's data folder, not in the build folder, so that a clean
# build never deletes them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
# A first configure leaves out the tests and benchmarks (their packages are in the test set only).
configure=()
[ -f build/CMakeCache.txt ] || configure=(-DKL_TESTS=OFF -DKL_BENCH=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
cmake --build build --target kennenlernen

data=()
named=no
for argument in "$@"; do
  case "$argument" in --data | --data=*) named=yes ;; esac
done
if [ $named = no ]; then
  base=${XDG_DATA_HOME:-}
  [[ "$base" == /* ]] || base=$HOME/.local/share
  folder=$base/kennenlernen
  file=$folder/Kennenlernen-Daten.txt
  mkdir -p "$base"
  # Religion and the partner wishes are sensitive: the folder is the owner's alone.
  [ -d "$folder" ] || mkdir -m 700 "$folder"
  # Earlier versions kept the file in the build folder: bring its participants along once.
  old=build/Kennenlernen-Daten.txt
  if [ -f "$old" ] && [ ! -e "$file" ]; then
    cp -p "$old" "$file"
    echo "Copied the participants from $old to $file (the old file stays; remove it when you like)."
  elif [ -f "$old" ]; then
    echo "Note: $old is no longer used; the participants are in $file."
  fi
  data=(--data "$file")
fi
exec build/Kennenlernen.app/kennenlernen "$@" "${data[@]}"
