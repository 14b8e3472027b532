#!/usr/bin/env bash
# Builds Corvel, starts the local travel service on 127.0.0.1 and runs the app against it.
# Arguments are passed to `corvel` (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."

# The build speaks on standard error, so that what corvel prints on standard output stays its own.
bash tools/install-deps.sh >&2
echo "run.sh: building corvel (the first build takes several minutes; ninja counts its steps)" >&2
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target corvel corvel-service >&2
exec build/corvel "$@"
