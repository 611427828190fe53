#!/usr/bin/env bash
# Installs the Debian packages of one set, with apt's progress shown:
#   run      what building and running the program needs (scripts/run.sh)
#   test     the run set and what the tests, CI and the package check need (scripts/test.sh)
#   package  the run set and what building the .deb needs (scripts/package.sh)
# Idempotent: prints nothing and touches nothing when all is there. Not root and no working sudo:
# prints the apt-get command to run as root and exits with 1.
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev
  libsndfile1-dev libutf8proc-dev libxkbcommon-dev libfontconfig-dev libxcb1-dev
  libfreetype-dev fonts-dejavu-core
  qt6-translations-l10n qt6-wayland
)
package_packages=(
  file desktop-file-utils appstream
)
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool xclip x11-xkb-utils x11-utils x11-xserver-utils imagemagick
  poppler-utils python3
  libfuse3-dev fuse3
  xterm libx11-dev libxtst-dev libxext-dev
  lintian man-db
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  weston
  "${package_packages[@]}"
)

set_name=${1:-run}
case "$set_name" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  *) echo "usage: $0 [run|test|package]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Debian packages missing for the $set_name set: ${missing[*]}"
command=(apt-get install -y --no-install-recommends "${missing[@]}")
as_root=(env)
if [ "$(id -u)" -ne 0 ]; then
  # sudo may ask for the password on a terminal; without one it must work without asking.
  sudo_said=""
  if command -v sudo >/dev/null && { sudo_said=$(sudo -n true 2>&1) || { [ -t 0 ] && sudo -v; }; }; then
    as_root=(sudo env)
  else
    reason="sudo is not installed"
    if command -v sudo >/dev/null; then
      reason="sudo does not work for $(id -un)"
      # sudo -n says "a password is required" when it would have asked.
      if [ ! -t 0 ] && [[ "$sudo_said" == *password* ]]; then
        reason="sudo needs a password and there is no terminal to ask for it on"
      fi
    fi
    {
      echo "Installing them needs root, and $reason. Run this as root (for example after su -),"
      echo "then start the script again:"
      echo
      echo "    apt-get update && ${command[*]}"
      echo
    } >&2
    exit 1
  fi
fi
echo "Installing them with apt-get${as_root[1]:+ through sudo}:"
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive "${command[@]}"
