#!/usr/bin/env bash
# Builds everything and runs every test. The window tests need an X server;
# without a display they get one from Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
if [ -n "${DISPLAY:-}" ]; then
  ctest --output-on-failure -j2
else
  xvfb-run -a -s '-screen 0 1024x768x24' ctest --output-on-failure -j2
fi
