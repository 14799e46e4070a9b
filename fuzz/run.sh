#!/bin/sh
# Builds the fuzz targets in their own clang build directory and runs one of them.
#   fuzz/run.sh decode|roundtrip [runs] [extra libFuzzer options...]
# Findings go to /tmp/lorvik-fuzz-findings/; the seed corpus is tests/exchange/corpus/<target>.
set -eu
target=${1:?usage: fuzz/run.sh decode|roundtrip [runs] [libFuzzer options]}
runs=${2:-10000000}
[ $# -ge 2 ] && shift 2 || shift $#
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LORVIK_FUZZ_BUILD:-$root/build-fuzz}
corpus=$root/tests/exchange/corpus/$target

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DLORVIK_FUZZ=ON -DLORVIK_TESTS=OFF -DLORVIK_BENCH=OFF
fi
cmake --build "$build" --target "fuzz_pack_$target" -j 2

# New inputs go to a scratch corpus so that the stored one stays small.
work=${LORVIK_FUZZ_WORK:-/tmp/lorvik-fuzz-$target}
findings=${LORVIK_FUZZ_FINDINGS:-/tmp/lorvik-fuzz-findings}
mkdir -p "$work" "$findings"
exec "$build/fuzz/fuzz_pack_$target" -runs="$runs" -artifact_prefix="$findings/" \
  -rss_limit_mb=2048 "$@" "$work" "$corpus"
