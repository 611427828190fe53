#!/usr/bin/env bash
# Builds the Debian package of the program and prints the path of the .deb as its last line (the
# build's messages go to standard error). The package is the `cmake --install` tree under /usr,
# stripped as Debian strips its binaries, with the control data of cmake/Packaging.cmake and the
# library dependencies found in the binaries (dpkg-shlibdeps). No maintainer scripts: the sound
# module is private to the program and needs no ldconfig. KL_BUILD_DIR names the build folder
# (default: build-package, a release build without tests); an existing build folder is reused.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package >&2
build=${KL_BUILD_DIR:-build-package}
configure=()
[ -f "$build/CMakeCache.txt" ] || configure=(-DCMAKE_BUILD_TYPE=Release -DKL_TESTS=OFF -DKL_BENCH=OFF)
cmake -S . -B "$build" -G Ninja "${configure[@]}" >/dev/null
# The program, its resources, the manual pages and the package's documents.
cmake --build "$build" --target kennenlernen manual_pages package_docs >&2

build=$(realpath "$build")
control=$build/debian-control
package=$(sed -n 's/^Package: //p' "$control")
version=$(sed -n 's/^Version: //p' "$control")
arch=$(dpkg --print-architecture)
extra=$(sed -n 's/^Depends: *//p' "$control")
# Laid out as dpkg-shlibdeps expects a package tree: <folder>/debian/<package>, with a debian/control.
staging=$build/deb
root=$staging/debian/$package
rm -rf "$staging"
mkdir -p "$staging/debian"
touch "$staging/debian/control"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

# As dh_strip: no debugging symbols, no .comment and .note sections; a shared object keeps only
# what linking needs.
elves=()
while IFS= read -r -d '' path; do
  kind=$(file -b "$path")
  [[ "$kind" == ELF* ]] || continue
  if [[ "$kind" == *"shared object"* ]]; then
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$path"
  else
    strip --remove-section=.comment --remove-section=.note "$path"
  fi
  elves+=("$path")
done < <(find "$root" -type f -print0)
[ ${#elves[@]} -gt 0 ] || { echo "package.sh: no binaries in $root" >&2; exit 1; }

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -perm /111 -exec chmod 0755 {} +
find "$root" -type f ! -perm /111 -exec chmod 0644 {} +

# The libraries the binaries link, as package dependencies (DEBIAN/ marks the package's root).
mkdir -p "$root/DEBIAN"
shlibs=$(cd "$staging" && dpkg-shlibdeps -O "${elves[@]#"$staging/"}" | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

{
  sed '/^Depends:/d; /^Description:/,$d' "$control"
  echo "Architecture: $arch"
  echo "Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)"
  echo "Depends: ${extra:+$extra, }$shlibs"
  sed -n '/^Description:/,$p' "$control"
} >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$build/${package}_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >&2
dpkg-deb --field "$deb" Package Version Depends >&2
echo "$deb"
