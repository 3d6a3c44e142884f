#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
# KESTROVA_JOBS caps the parallel compilers and tests on a shared machine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
cd build
# A throwaway PostgreSQL 15 for the server-mode tests and a throwaway CUPS server for the
# printing tests, both stopped however the run ends.
KESTROVA_TEST_SERVER="$(mktemp -d /tmp/kestrova-pg.XXXXXX)"
KESTROVA_TEST_CUPS="$(mktemp -d /tmp/kestrova-cups.XXXXXX)"
export KESTROVA_TEST_SERVER KESTROVA_TEST_CUPS CUPS_SERVER="$KESTROVA_TEST_CUPS/cups.sock"
trap '../scripts/test-server.sh stop "$KESTROVA_TEST_SERVER"; ../scripts/test-cups.sh stop "$KESTROVA_TEST_CUPS"' EXIT
../scripts/test-server.sh start "$KESTROVA_TEST_SERVER"
../scripts/test-cups.sh start "$KESTROVA_TEST_CUPS"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j"${KESTROVA_JOBS:-$(nproc)}"

# The same tests once more against SQLCipher 4, the engine newer systems ship, built from its
# amalgamation: files must open and stay movable on both. The server twins run here only where
# a data file goes onto or off the server; the benchmarks are not built.
cd ..
scripts/build-sqlcipher4.sh build-sqlcipher4
cmake -S . -B build-sqlcipher4 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_BUILD_BENCHMARKS=OFF \
  -DKESTROVA_SQLCIPHER_ROOT="$PWD/build-sqlcipher4/sqlcipher4" >/dev/null
cmake --build build-sqlcipher4 -j"${KESTROVA_JOBS:-$(nproc)}"
cd build-sqlcipher4
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j"${KESTROVA_JOBS:-$(nproc)}" -LE server
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j"${KESTROVA_JOBS:-$(nproc)}" -L fileformat
