#!/usr/bin/env bash
# Checks a built Debian package (the path scripts/package.sh prints):
# - lintian: no error, no warning, and none of the pedantic hardening tags (PIE, RELRO with
#   BIND_NOW, fortified functions, stack protector) nor unneeded sections;
# - as root on a machine without the package: installed with apt, `man kennenlernen` (English and
#   German) works, -h and -v answer, the program started with a fresh home folder writes only into
#   that home (its data in the data folder), takes its presence file along when it ends, shows its
#   windows titled "Kennenlernen…" (with Xvfb and xdotool at hand), and `apt purge` leaves nothing.
# Not root, or the package already installed: only lintian (the machine is not touched).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
deb=$(realpath "$1")
package=$(dpkg-deb --field "$deb" Package)
fail() { echo "check-package: $*" >&2; exit 1; }
work_lintian=$(mktemp)
trap 'rm -f "$work_lintian"' EXIT

echo "check-package: lintian $deb"
# Root is how CI runs; lintian's warning about it is no finding. The infos are shown (German words
# taken for misspellings among them); of them the hardening tags and unneeded sections count.
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$work_lintian" 2> >(grep -v "running with root privileges" >&2) ||
  { cat "$work_lintian"; fail "lintian has errors or warnings"; }
cat "$work_lintian"
if grep -E "hardening-|binary-has-unneeded-section|binary-has-unneeded" "$work_lintian"; then
  fail "lintian: the binaries are not hardened or not stripped as Debian builds them"
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: not root, the package is not installed here"
  exit 0
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed"; then
  echo "check-package: $package is installed already, left alone"
  exit 0
fi

work=$(mktemp -d)
xvfb=""
cleanup() {
  rm -f "$work_lintian"
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  DEBIAN_FRONTEND=noninteractive apt-get purge -y "$package" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt could not install $deb"; }
dpkg -L "$package" | sort >"$work/files"

# The manual pages as man finds them, unless dpkg is told to leave manual pages out (slim images).
if grep -qs "^path-exclude=/usr/share/man" /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/*; then
  echo "check-package: dpkg leaves out manual pages here; man kennenlernen not tried"
else
  [ "$(man -w kennenlernen)" = /usr/share/man/man1/kennenlernen.1.gz ] || fail "man -w kennenlernen: $(man -w kennenlernen)"
  [ "$(man -L de -w kennenlernen)" = /usr/share/man/de/man1/kennenlernen.1.gz ] || fail "no German manual page"
  LC_ALL=C.UTF-8 MANPAGER=cat man kennenlernen | grep -q "^EXIT STATUS" || fail "man kennenlernen shows no page"
  LC_ALL=C.UTF-8 MANPAGER=cat man -L de kennenlernen | grep -q "^RÜCKGABEWERT" || fail "man -L de kennenlernen shows no page"
fi

[[ "$(kennenlernen -v)" == "Kennenlernen "* ]] || fail "kennenlernen -v said: $(kennenlernen -v)"
home=$work/home
mkdir -m 700 "$home"
kennenlernen -h | grep -q "^Aufruf: kennenlernen" || fail "kennenlernen -h shows no help"

# Started as root with a fresh home: whatever it writes is in that home, the data in its data
# folder, nothing beside the installed bundle. The home is listed at the end.
# Root's own home is left out: other runs on a shared machine start the program there meanwhile.
system_folders=(/usr /etc /opt /srv /var/lib)
marker=$work/marker
touch "$marker"
sleep 1
run=(env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8)
# Under Xvfb on a free display where there is one (the window titles can be read then), else offscreen.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  for n in $(seq 200 299); do
    # Taken while its lock names a living process; a killed server's socket would look ready too soon.
    if [ -e "/tmp/.X$n-lock" ] && kill -0 "$(tr -d ' ' <"/tmp/.X$n-lock")" 2>/dev/null; then continue; fi
    rm -f "/tmp/.X11-unix/X$n"
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb" 2>/dev/null; then
      display=:$n
      break
    fi
    kill "$xvfb" 2>/dev/null || true
    xvfb=""
  done
fi
if [ -n "$xvfb" ]; then
  run+=(DISPLAY="$display")
else
  run+=(QT_QPA_PLATFORM=offscreen)
fi
"${run[@]}" kennenlernen >"$work/run.out" 2>&1 &
pid=$!
started=no
for _ in $(seq 300); do
  grep -q "t_InitWindow: GraphicWindow #0 End." "$work/run.out" && grep -q "Datafile not found" "$work/run.out" &&
    { started=yes; break; }
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
[ $started = yes ] || { cat "$work/run.out"; fail "the installed program did not start"; }
data=$home/.local/share/kennenlernen
[ -e "$data/.Kennenlernen-Daten.txt.open" ] || { find "$home" -ls; fail "no presence file in $data"; }
if [ -n "$xvfb" ]; then
  titles=$(for window in $(DISPLAY=$display xdotool search --pid $pid 2>/dev/null); do
    DISPLAY=$display xdotool getwindowname "$window"; done)
  echo "check-package: window titles:" $titles
  grep -q "^Kennenlernen" <<<"$titles" || fail "window titles: $titles"
  grep -q "^kennenlernen" <<<"$titles" && fail "a window is titled in lower case: $titles"
fi
kill -TERM $pid
wait $pid || fail "the program did not end cleanly on SIGTERM"
[ ! -e "$data/.Kennenlernen-Daten.txt.open" ] || fail "the presence file stayed behind"

# Other programs may write there meanwhile (a shared machine): what counts is the program's own.
written=$(find "${system_folders[@]}" -xdev -newer "$marker" ! -type d 2>/dev/null | grep -i kennenlernen || true)
[ -z "$written" ] || fail "written outside the home folder: $written"
outside=$(cd "$home" && find . -type f | grep -vE '^\./\.local/share/kennenlernen/|^\./\.config/Kennenlernen/' || true)
[ -z "$outside" ] || fail "in the home but outside the data and settings folders: $outside"
echo "check-package: the installed program wrote only into $home:"
(cd "$home" && find . -type f | sed 's/^/  /')

DEBIAN_FRONTEND=noninteractive apt-get purge -y "$package" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt purge failed"; }
! dpkg-query -W "$package" >/dev/null 2>&1 || fail "dpkg still knows $package after purge"
left=$(while IFS= read -r path; do
  [ "$path" = /. ] && continue
  if [ -e "$path" ] && [ ! -d "$path" ]; then echo "$path"; fi
done <"$work/files")
[ -z "$left" ] || fail "left after purge: $left"
[ ! -e /usr/lib/kennenlernen ] || fail "/usr/lib/kennenlernen is left after purge: $(find /usr/lib/kennenlernen)"
echo "check-package: $package installs, keeps its data in the user's folder and purges without a trace"
