#!/usr/bin/env bash
# Builds everything (installing what is missing first), then makes the Debian
# package from that build: build/package/lorvik_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
cpack -G DEB -B "$PWD/package"
ls -1 "$PWD"/package/lorvik_*.deb
