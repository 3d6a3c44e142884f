#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; skips apt when all are there.
set -euo pipefail
packages=(build-essential cmake pkg-config libxcb1-dev qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
          libsqlcipher-dev libpq-dev postgresql libgl-dev fonts-wqy-microhei fonts-arphic-ukai fonts-arphic-uming
          qt6-charts-dev libqt6opengl6-dev poppler-utils
          libxlsxwriter-dev libminizip-dev libexpat1-dev python3-openpyxl "$@")
# Printing: barcodes by Zint, jobs to CUPS; the tests' own print server with a PDF queue
# and the reader of the barcodes it prints.
packages+=(libzint-dev libcups2-dev cups-daemon cups-client cups-filters printer-driver-cups-pdf zbar-tools)
# The second test build: SQLCipher 4 from its npm amalgamation, over OpenSSL's libcrypto.
packages+=(libssl-dev openssl sqlcipher) # sqlcipher: SQLCipher 3's shell reads what the tests wrote
command -v npm >/dev/null || packages+=(npm) # any npm will do, also one that came with Node.js
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
