#!/usr/bin/env bash
# Builds the Debian package and checks it as a shop gets it, without installing anything into
# this machine: lintian (errors fail), the menu entry and the metainfo validated, and the
# program unpacked into a temporary root and started there with a fresh HOME, offscreen,
# through the first-start window to the login window. The programs must carry Debian's
# hardening, no RUNPATH and no compiler notes, and find their debug symbols in the -dbgsym
# package through their build ids.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh dpkg-dev lintian desktop-file-utils appstream binutils
deb=$(scripts/package.sh)
ddeb=$(dirname "$deb")/$(basename "$deb" .deb | sed 's/^kestrova_/kestrova-dbgsym_/').ddeb
echo "== $deb"
lint=$(lintian --fail-on error --display-info "$deb") || { echo "$lint"; exit 1; }
echo "$lint"
if echo "$lint" | grep -E 'hardening-|binary-has-unneeded-section|custom-library-search-path'; then
  echo "the programs are not built or stripped as Debian's are"; exit 1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
mkdir "$root/dbgsym"
dpkg-deb -x "$ddeb" "$root/dbgsym"
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  ! readelf -d "$program" | grep -E 'RUNPATH|RPATH' || { echo "$name has a library search path"; exit 1; }
  readelf -d "$program" | grep -q 'BIND_NOW\|FLAGS.*NOW' || { echo "$name is not bound at start"; exit 1; }
  ! readelf -S "$program" | grep -q '\.comment' || { echo "$name keeps its compiler notes"; exit 1; }
  readelf -S "$program" | grep -q '\.gnu_debuglink' || { echo "$name names no debug file"; exit 1; }
  id=$(readelf -n "$program" | sed -n 's/.*Build ID: //p')
  [ -f "$root/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || { echo "no debug symbols of $name in $ddeb"; exit 1; }
done
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
# The driver that answers the first-start window is a test library of the ordinary build.
[ -d build ] || scripts/build.sh
cmake --build build --target kestrova_drive_first_start >/dev/null
mkdir "$root/home"
out=$(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$root/home" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
      LD_PRELOAD="$PWD/build/bin/libkestrova_drive_first_start.so" "$root/usr/bin/kestrova" 2>&1) || {
  echo "$out"; echo "the unpacked program failed its first start"; exit 1; }
echo "$out" | grep '^drive:'
echo "$out" | grep -q '^drive: login window reached' || { echo "$out"; exit 1; }
shop="$root/home/.local/share/Kestrova"
[ -f "$shop/config.dll" ] && [ -f "$shop/kestrova.ini" ] || { echo "no shop in $shop"; exit 1; }
[ "$(stat -c %a "$shop")" = 700 ] || { echo "$shop is not owner-only"; exit 1; }
printf 'pw2\n' | env -u XDG_DATA_HOME HOME="$root/home" "$root/usr/bin/kestrova-setup" --add-admin second --password-stdin
echo "package checked: $deb"
