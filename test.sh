#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
cd build
# A throwaway PostgreSQL 15 for the server-mode tests, stopped however the run ends.
KESTROVA_TEST_SERVER="$(mktemp -d /tmp/kestrova-pg.XXXXXX)"
export KESTROVA_TEST_SERVER
trap '../scripts/test-server.sh stop "$KESTROVA_TEST_SERVER"' EXIT
../scripts/test-server.sh start "$KESTROVA_TEST_SERVER"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j"$(nproc)"
