#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo installation on the first run, starts Kestrova.
# With --two-tills, the demo shop is on a local PostgreSQL server and two programs share it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
# ./run.sh --two-tills: a demo shop on a local PostgreSQL server, two programs sharing it.
[ "${1:-}" = --two-tills ] && exec scripts/server-demo.sh
if [ ! -f build/bin/config.dll ]; then
  echo "First run: making a demo shop. Choose the password of the administrator 'admin'"
  echo "(the demo's plain operator 'xiaoli' gets the same password)."
  build/bin/kestrova-setup --demo --admin admin --folder build/bin   # a portable shop beside the build
fi
exec build/bin/kestrova
