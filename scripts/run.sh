#!/usr/bin/env bash
# Builds the program and its backup tool (not the tests) and starts the program.
# Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh lorvik lorvik-backup
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/lorvik
else
  exec xvfb-run -a -s '-screen 0 1024x768x24 -noreset' build/lorvik
fi
