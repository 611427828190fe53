#!/usr/bin/env bash
# Installs what building and running needs, builds the application bundle and starts it.
# Arguments are passed to the program (for example: --data party.txt, a file in the folder you are
# in). Without --data the participants are kept in the user's data folder, not in the build folder,
# so that a clean build never deletes them. What installing and building print goes to standard
# error: `scripts/run.sh --evaluate > out.csv` writes only the export.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
{
  "$root/scripts/install-deps.sh" run
  # A first configure leaves out the tests and benchmarks (their packages are in the test set only).
  configure=()
  [ -f "$root/build/CMakeCache.txt" ] || configure=(-DKL_TESTS=OFF -DKL_BENCH=OFF)
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
  cmake --build "$root/build" --target kennenlernen
} >&2

base=${XDG_DATA_HOME:-}
[[ "$base" == /* ]] || base=$HOME/.local/share
folder=$base/kennenlernen
file=$folder/Kennenlernen-Daten.txt
mkdir -p "$base"
# Religion and the partner wishes are sensitive: the folder is the owner's alone.
[ -d "$folder" ] || mkdir -m 700 "$folder"
# Earlier versions kept the file in the build folder: bring its participants along once.
old=$root/build/Kennenlernen-Daten.txt
if [ -f "$old" ]; then
  if [ ! -e "$file" ]; then
    cp -p "$old" "$file"
    echo "Copied the participants from $old to $file (the old file stays; remove it when you like)." >&2
  else
    echo "Note: $old is no longer used; the participants are in $file." >&2
  fi
fi
# The program's default data file for this way of starting (--help names it); --data FILE still
# wins. It runs in the folder the user is in, so a relative
# --data names a file there.
KENNENLERNEN_DATA=$file exec "$root/build/Kennenlernen.app/kennenlernen" "$@"
