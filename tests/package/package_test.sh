#!/usr/bin/env bash
# The Debian package as a user meets it: made from the build, checked with
# dpkg-deb (and lintian), installed with apt, started from its menu entry with
# a fresh home, and removed again. Installing needs root and apt; without them
# the test is skipped (exit 77). It changes the system, so ctest runs it alone.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

[ $# -eq 1 ] || fail "usage: $0 BUILD_DIR"
build=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in apt-get dpkg dpkg-deb dpkg-query cpack xdotool appstreamcli; do
  command -v "$tool" >/dev/null || skip "$tool is not available"
done
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || skip "no X server and no xvfb-run"
  exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
fi

export DEBIAN_FRONTEND=noninteractive
apt_opts=(-y -qq -o DPkg::Lock::Timeout=300)
installed() { dpkg-query -W -f='${Status}' lorvik 2>/dev/null | grep -q 'ok installed'; }
if installed; then echo "note: a lorvik package was installed before the test; it is replaced and removed"; fi

# A program that mistook its system folder for its own would leave its database there.
stray=/usr/bin/LorvikDB.LVB
stray_before=false
[ -e "$stray" ] && stray_before=true

work=$(mktemp -d /tmp/lorvik-package.XXXXXX)
chmod 755 "$work"  # apt reads the package file as its own unprivileged user
program=""
cleanup() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
  if installed; then apt-get purge "${apt_opts[@]}" lorvik >/dev/null 2>&1 || true; fi
  $stray_before || rm -f "$stray"
  rm -rf "$work"
}
trap cleanup EXIT

# --- The package, made from the build -----------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not make the package"; }
debs=("$work"/out/lorvik_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one lorvik_*.deb, found: ${debs[*]}"
deb=${debs[0]}
[ "$(basename "$deb")" = "lorvik_0.9f_$(dpkg --print-architecture).deb" ] || fail "package file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lorvik ] || fail "Package: $(field Package)"
[ "$(field Version)" = 0.9f ] || fail "Version: $(field Version)"
[ "$(field Maintainer)" = "Lorvik developers <lorvik@example.org>" ] || fail "Maintainer: $(field Maintainer)"
depends=$(field Depends)
tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//' >"$work/depends"
# Libraries found from the linked programs, and what the program loads at run time.
for dep in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libsqlite3-0 \
           qt6-qpa-plugins fonts-wine fonts-liberation qt6-translations-l10n; do
  grep -Fqx "$dep" "$work/depends" || fail "Depends lacks $dep: $depends"
done
description=$(field Description)
grep -q "knowledge base" <<<"$description" || fail "no English description"
grep -q "Wissensdatenbank" <<<"$description" || fail "no German description"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
expected=(/usr/bin/lorvik /usr/share/applications/lorvik.desktop
          /usr/share/icons/hicolor/scalable/apps/lorvik.svg /usr/share/man/man1/lorvik.1.gz
          /usr/share/doc/lorvik/copyright /usr/share/doc/lorvik/changelog.gz
          /usr/share/metainfo/org.example.lorvik.metainfo.xml)
# The backup tool belongs in the package as soon as the build installs it.
if grep -q 'lorvik-backup' "$build/cmake_install.cmake"; then
  expected+=(/usr/bin/lorvik-backup /usr/share/man/man1/lorvik-backup.1.gz)
fi
for f in "${expected[@]}"; do grep -qx "$f" "$work/contents" || fail "the package lacks $f"; done
if grep -v '^/usr/' "$work/contents" | grep -q .; then fail "files outside /usr: $(grep -v '^/usr/' "$work/contents")"; fi

dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/lorvik.desktop >"$work/lorvik.desktop"
for line in 'Type=Application' 'Name=Lorvik' 'Icon=lorvik' 'Terminal=false'; do
  grep -qx "$line" "$work/lorvik.desktop" || fail "desktop entry lacks $line"
done
grep -Eq '^Categories=(.*;)?Office;' "$work/lorvik.desktop" || fail "desktop entry not in Office"
grep -q '^Comment=Persönliche Wissensdatenbank' "$work/lorvik.desktop" || fail "desktop entry comment not German"

# What software centres read: valid, and naming the desktop entry that starts the program.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/metainfo/org.example.lorvik.metainfo.xml >"$work/metainfo.xml"
appstreamcli validate --no-net "$work/metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "the metainfo file does not validate"; }
grep -q '<launchable type="desktop-id">lorvik.desktop</launchable>' "$work/metainfo.xml" ||
  fail "the metainfo names no launchable lorvik.desktop"
# The manual page names the backup tool, the files and the environment.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/lorvik.1.gz | gzip -dc >"$work/lorvik.1"
for word in 'lorvik\\-backup' LORVIK_HOME XDG_CONFIG_HOME XDG_DATA_HOME LorvikDB.LVB Sicherungen; do
  grep -q "$word" "$work/lorvik.1" || fail "the manual page does not name $word"
done

if command -v lintian >/dev/null; then
  # No errors; warnings are printed for the log.
  lintian_ok=true
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || lintian_ok=false
  grep -v 'root privileges' "$work/lintian.log" || true
  $lintian_ok || fail "lintian reports errors"
else
  echo "note: lintian is not installed; the package was not linted"
fi

# --- Installed with apt ---------------------------------------------------------
apt-get install "${apt_opts[@]}" "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install"; }
installed || fail "the package is not installed after apt-get install"
dpkg-query -L lorvik | while read -r f; do [ -f "$f" ] && echo "$f"; done >"$work/installed-files"
grep -qx /usr/bin/lorvik "$work/installed-files" || fail "/usr/bin/lorvik not installed"

# --- Started from the menu entry, as a user with a fresh home --------------------
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/lorvik.desktop | head -1)
command_name=${exec_line%% *}
[ "$(command -v "$command_name")" = /usr/bin/lorvik ] || fail "Exec=$exec_line does not start /usr/bin/lorvik"
home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
(cd "$home" && exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 \
   DISPLAY="$DISPLAY" ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} QT_QPA_PLATFORM=xcb \
   "$command_name" >"$work/program.log" 2>&1) &
program=$!
window=""
for _ in $(seq 1 120); do
  window=$(xdotool search --onlyvisible --pid "$program" --name 'Lorvik' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.5
done
[ -n "$window" ] || { cat "$work/program.log"; fail "no window of the installed program appeared"; }
title=$(xdotool getwindowname "$window")
[ "$title" = "Lorvik (Merkwerk-Datenbank) v0.9f" ] || fail "window title: $title"
database="$home/.local/share/Lorvik/LorvikDB.LVB"
[ -s "$database" ] || fail "no database in the XDG data folder ($database)"
$stray_before || [ ! -e "$stray" ] || fail "the installed program wrote its database into /usr/bin"
[ -f "$home/.config/Lorvik/Lorvik.conf" ] || fail "no settings in the XDG config folder"
kill "$program"
wait "$program" 2>/dev/null || true
program=""

# --- Removed again: nothing of the package stays, the user's data do -------------
apt-get purge "${apt_opts[@]}" lorvik >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get purge"; }
! installed || fail "the package is still installed"
while read -r f; do [ ! -e "$f" ] || fail "$f is left after removal"; done <"$work/installed-files"
[ -s "$database" ] || fail "the removal took the user's database"

echo "package test passed: $(basename "$deb"), $(wc -l <"$work/installed-files") files installed and removed"
