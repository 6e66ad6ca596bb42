#!/usr/bin/env bash
# Installs what is missing, builds, and starts Corvalen on the sample startup graph.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
configure_and_build build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Built build/app/corvalen, but there is no display (DISPLAY and WAYLAND_DISPLAY are unset) to open the window on."
  exit 1
fi
# The program reads Corvalen.in from its working directory.
cd examples
exec ../build/app/corvalen
