#!/usr/bin/env bash
# Makes docs/screenshot.png: the real program under Xvfb during a Dijkstra step, taken by
# the end-to-end run (which also checks everything it does on the way).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_and_build build
exec bash tests/app/e2e.sh build/app/corvalen examples/Corvalen.in docs/screenshot.png
