#!/usr/bin/env bash
# Builds the Debian package, checks its desktop entry and metainfo, installs it (into a temporary
# root; in CI also into the machine, which proves its dependencies resolve) and starts the
# installed program with a fresh home under a private X server until its first frame is painted,
# then ends it with SIGTERM and expects a clean exit.
#   installed_package.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
xvfb= app=
installed_in_machine=
cleanup() {
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "$installed_in_machine" ] && dpkg --purge benchloft >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not build the package"; }
deb=$(ls "$work"/package/benchloft_*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "the package names no Qt dependency"

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/benchloft usr/share/applications/dev.benchloft.benchLoft.desktop \
         usr/share/metainfo/dev.benchloft.benchLoft.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/dev.benchloft.benchLoft.svg \
         usr/share/icons/hicolor/48x48/apps/dev.benchloft.benchLoft.png; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
desktop-file-validate "$root/usr/share/applications/dev.benchloft.benchLoft.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/dev.benchloft.benchLoft.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$root/usr/share/metainfo/dev.benchloft.benchLoft.metainfo.xml"

program=$root/usr/bin/benchloft
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
  apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "the package does not install on this machine"; }
  installed_in_machine=1
  program=/usr/bin/benchloft
fi
# The app library must come from the installed folder, not the build tree.
library=$(ldd "$program" | awk '/libbenchloft_app/ { print $3 }')
[ "$(realpath -m "$library")" = "$(realpath "$(dirname "$program")/../lib/benchloft/libbenchloft_app.so")" ] ||
  { ldd "$program"; fail "the installed program does not find its app library beside it"; }
# The ZIP library is loaded when a bundle is first read or written, not at every start-up.
! ldd "$program" | grep -q 'libzip' || fail "the program links libzip, which start-up would then load"
dpkg-deb -f "$deb" Depends | grep -q 'libzip' || fail "the package does not depend on the libzip it loads"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
mkdir "$work/home"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_DOCUMENTS_DIR -u QT_QPA_PLATFORM \
  HOME="$work/home" "$program" >"$work/app.log" 2>&1 &
app=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^benchLoft$' | head -1) ||
  { cat "$work/app.log"; fail "no window appeared"; }
# Before its first frame the window is one flat colour; the main screen has text and pictures.
painted=
for _ in $(seq 150); do
  colours=$(import -window "$window" png:- 2>/dev/null | identify -format '%k' - 2>/dev/null || echo 0)
  [ "${colours:-0}" -gt 50 ] && { painted=1; break; }
  sleep 0.2
done
[ -n "$painted" ] || { cat "$work/app.log"; fail "the window never painted its main screen"; }
[ -s "$work/home/Documents/benchloft_canvases.sqlite" ] || fail "no database was made in the fresh home"

kill -TERM "$app"
status=0
timeout 20 tail --pid="$app" -f /dev/null || fail "the program did not end after SIGTERM"
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || { cat "$work/app.log"; fail "the program exited with status $status after SIGTERM"; }
echo "installed package started, painted its first frame and closed cleanly"
