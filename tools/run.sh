#!/usr/bin/env bash
# Builds Corvel, starts the local travel service on 127.0.0.1 and runs the app against it.
# Arguments are passed to `corvel` (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target corvel corvel-service >/dev/null
exec build/corvel "$@"
