#!/usr/bin/env bash
# Builds the Debian package (kestrova_VERSION_ARCH.deb, and its kestrova-dbgsym .ddeb) into
# build-package/ and prints the .deb's path. Its own build folder, with Debian's build flags
# (dpkg-buildflags, all hardening on) and only what the package holds: no tests, no benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh dpkg-dev binutils >&2
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
if ! log=$(cmake -S . -B build-package -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DKESTROVA_BUILD_BENCHMARKS=OFF \
               -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
               -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" 2>&1); then
  printf '%s\n' "$log" >&2
  exit 1
fi
cmake --build build-package -j"${KESTROVA_JOBS:-$(nproc)}" >&2
(cd build-package && cpack -G DEB >&2)
ls -t build-package/kestrova_*.deb | head -n 1
