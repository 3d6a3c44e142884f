#!/usr/bin/env bash
# Configures and builds everything into build/ (programs in build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
# Quiet when it works; a failed configure shows what it said.
if ! log=$(cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo 2>&1); then
  printf '%s\n' "$log" >&2
  exit 1
fi
cmake --build build -j"${KESTROVA_JOBS:-$(nproc)}"
