#!/usr/bin/env bash
# Builds the Debian package into build/ (kestrova_VERSION_ARCH.deb) and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh dpkg-dev >&2
scripts/build.sh >&2
(cd build && cpack -G DEB >&2)
ls -t build/kestrova_*.deb | head -n 1
