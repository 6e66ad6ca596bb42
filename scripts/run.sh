#!/usr/bin/env bash
# Installs what the program needs, builds the program alone, and starts it on the sample
# startup graph. The tests and benchmarks are left to test.sh, which builds in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
dir=build-run
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCORVALEN_TESTS=OFF -DCORVALEN_BENCH=OFF >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" --target corvalen
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Built $dir/app/corvalen, but there is no display (DISPLAY and WAYLAND_DISPLAY are unset) to open the window on."
  exit 1
fi
# The program reads Corvalen.in from its working directory.
cd examples
exec "../$dir/app/corvalen"
