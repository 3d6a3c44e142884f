#!/usr/bin/env bash
# Builds the Debian package and checks it as a shop gets it, without installing anything into
# this machine: lintian (errors fail), the menu entry and the metainfo validated, and the
# program unpacked into a temporary root and started there with a fresh HOME, offscreen,
# through the first-start window to the login window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh dpkg-dev lintian desktop-file-utils appstream
deb=$(scripts/package.sh)
echo "== $deb"
lintian --fail-on error "$deb"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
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
