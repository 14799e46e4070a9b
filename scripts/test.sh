#!/usr/bin/env bash
# Builds everything and runs every test. The window tests need an X server;
# without a display they get one from Xvfb. The logic's tests run a second time
# in a build with AddressSanitizer and UndefinedBehaviorSanitizer first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLORVIK_SANITIZE=ON -DLORVIK_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)" --target test_storage test_records test_browse test_exchange test_shell test_snippet
echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2

echo "== all tests"
cd build
if [ -n "${DISPLAY:-}" ]; then
  ctest --output-on-failure -j2
else
  xvfb-run -a -s '-screen 0 1024x768x24 -noreset' ctest --output-on-failure -j2
fi
