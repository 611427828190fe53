#!/usr/bin/env bash
# Checks `cmake --install` of a built folder (default: build): once under DESTDIR with the prefix /usr
# as a package gets it, once into a plain prefix. Each tree must hold the bundle (marked as
# installed), the launcher, the desktop entry, the metainfo, the icons, the manual pages and the
# licence documents, pass desktop-file-validate and appstreamcli validate --pedantic, and start:
# -v, -h, and the offscreen program up to its first window with its fonts. The beep's
# libraries stay out of the executable: its sound module beside it loads and decodes the bundle's beep;
# so does the print support, which its print module beside it loads.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
id=de.kennenlernen.Kennenlernen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "check-install: $*" >&2; exit 1; }

# The executable loads none of the sound libraries at start; the module loads them, exports its entry
# and decodes the installed beep, as the program does at its first beep (platform/qt/sound_module.h).
check_sound() {
  local bundle=$1 libraries
  libraries=$(ldd "$bundle/kennenlernen")
  if grep -E "libQt6Multimedia|libsndfile|libpulse" <<<"$libraries"; then
    fail "$bundle/kennenlernen loads the sound libraries at start"
  fi
  python3 - "$bundle" <<'PYTHON' || fail "the sound module in $bundle does not load or decode the beep"
import ctypes, sys
bundle = sys.argv[1]
module = ctypes.CDLL(bundle + "/kennenlernen-sound.so", mode=ctypes.RTLD_LOCAL)
player = ctypes.c_void_p
class Entry(ctypes.Structure):
    _fields_ = [("version", ctypes.c_int),
                ("create", ctypes.CFUNCTYPE(player, ctypes.c_char_p)),
                ("destroy", ctypes.CFUNCTYPE(None, player)),
                ("setResourceFolder", ctypes.CFUNCTYPE(None, player, ctypes.c_char_p)),
                ("available", ctypes.CFUNCTYPE(ctypes.c_bool, player, ctypes.c_char_p))]
module.kl_sound_module.restype = ctypes.POINTER(Entry)
entry = module.kl_sound_module().contents
sound = entry.create((bundle + "/Contents/Resources").encode())
ok = entry.available(sound, b"sysbeep.aif")
entry.destroy(sound)
sys.exit(0 if ok else 1)
PYTHON
}

# The executable loads no print support at start; the module links it and exports its entry, of the
# version the program asks for (app/shell/print_module.h).
check_print() {
  local bundle=$1
  if ldd "$bundle/kennenlernen" | grep -E "libQt6PrintSupport"; then
    fail "$bundle/kennenlernen loads the print support at start"
  fi
  ldd "$bundle/kennenlernen-print.so" | grep -q "libQt6PrintSupport" ||
    fail "the print module in $bundle does not link the print support"
  python3 - "$bundle" <<'PYTHON' || fail "the print module in $bundle does not load"
import ctypes, sys
module = ctypes.CDLL(sys.argv[1] + "/kennenlernen-print.so", mode=ctypes.RTLD_LOCAL)
module.kl_print_module.restype = ctypes.POINTER(ctypes.c_int)
sys.exit(0 if module.kl_print_module().contents.value == 1 else 1)
PYTHON
}

check_tree() {
  local root=$1
  local bundle=lib/kennenlernen/Kennenlernen.app
  for file in $bundle/kennenlernen "$bundle/Contents/Resources/MenloBold 16x32.font" \
      "$bundle/Contents/Resources/MenloRegular 16x32.font" $bundle/Contents/installed \
      $bundle/kennenlernen-sound.so $bundle/kennenlernen-print.so $bundle/Contents/Resources/sysbeep.aif \
      share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
      share/icons/hicolor/scalable/apps/$id.svg share/man/man1/kennenlernen.1.gz \
      share/man/de/man1/kennenlernen.1.gz share/doc/kennenlernen/copyright share/doc/kennenlernen/changelog.gz; do
    [ -e "$root/$file" ] || fail "missing in $root: $file"
  done
  for size in 16 24 32 48 64 128 256 512; do
    [ -e "$root/share/icons/hicolor/${size}x$size/apps/$id.png" ] || fail "missing icon size $size in $root"
  done
  [ -L "$root/bin/kennenlernen" ] && [ -x "$root/bin/kennenlernen" ] || fail "no launcher $root/bin/kennenlernen"
  desktop-file-validate "$root/share/applications/$id.desktop"
  appstreamcli validate --pedantic --no-net --explain "$root/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" ||
    { cat "$work/appstream.log"; fail "appstreamcli validate failed"; }
  # Infos count too; of the pedantic hints only the ID's capitals stay (it names the desktop entry
  # and the icons, and an application's ID is not changed once published).
  if grep -E "^[EWIP]: " "$work/appstream.log" | grep -qv "cid-contains-uppercase-letter"; then
    cat "$work/appstream.log"
    fail "appstreamcli validate --pedantic has remarks"
  fi
  for page in "$root/share/man/man1/kennenlernen.1.gz" "$root/share/man/de/man1/kennenlernen.1.gz"; do
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the manual page $page: $warnings"
  done

  check_sound "$root/$bundle"
  check_print "$root/$bundle"

  local version
  version=$("$root/bin/kennenlernen" -v)
  [[ "$version" == "Kennenlernen "* ]] || fail "-v said: $version"
  # Installed, the data file is the user's, wherever the bundle could write.
  local help
  help=$(env -u KENNENLERNEN_DATA HOME="$work/home" XDG_DATA_HOME= "$root/bin/kennenlernen" -h)
  grep -qF "(ohne --data: $work/home/.local/share/kennenlernen/Kennenlernen-Daten.txt)" <<<"$help" ||
    { echo "$help"; fail "-h does not name the user's data file"; }

  # Through the launcher up to the first window: the bundle finds its fonts beside itself.
  local out=$work/start.out
  QT_QPA_PLATFORM=offscreen HOME=$work/home "$root/bin/kennenlernen" --data "$work/Kennenlernen-Daten.txt" \
    >"$out" 2>&1 &
  local pid=$! started=no
  for _ in $(seq 300); do
    grep -q "t_InitWindow: GraphicWindow #0 End." "$out" && { started=yes; break; }
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  if [ $started = no ] || grep -q "Font .* not found" "$out"; then
    cat "$out"
    fail "the installed program in $root did not start with its fonts"
  fi
  echo "check-install: $root is complete, valid and starts ($version)"
}

DESTDIR=$work/destdir cmake --install "$build" --prefix /usr >/dev/null
check_tree "$work/destdir/usr"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix"
