#!/usr/bin/env bash
# Builds Corvel and runs the whole test suite. Usage: tools/test.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
build_dir=${1:-build}
shift || true
echo "test.sh: building $build_dir (the first build takes several minutes; ninja counts its steps)"
cmake -S . -B "$build_dir" -G Ninja -DCORVEL_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
echo "test.sh: running the tests"
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure
