#!/usr/bin/env bash
# Fuzzes one target for a number of minutes with libFuzzer:
#
#   scripts/fuzz.sh TARGET MINUTES
#
# TARGET is one of the rivoza_fuzz_target lines of tests/fuzz/CMakeLists.txt
# (run without arguments for the list). The tree is built with clang,
# -fsanitize=fuzzer,address,undefined in build/fuzz; clang and libFuzzer
# (Debian's clang and libclang-rt-dev) are installed first when missing.
# New inputs that reach new code are kept in tests/fuzz/corpus/TARGET;
# an input that makes the target fail is written to tests/fuzz/crashes/TARGET,
# where the normal test run replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=$(sed -n 's/^rivoza_fuzz_target(\([a-z_0-9]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)
if [ $# -ne 2 ] || ! grep -qx "$1" <<<"$targets" || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET MINUTES" >&2
  echo "targets:" $targets >&2
  exit 2
fi
target=$1
minutes=$2

scripts/install-deps.sh
if ! command -v clang++ >/dev/null 2>&1 ||
   ! dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null | grep -q 'install ok installed'; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends clang libclang-rt-dev
fi

cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DRIVOZA_FUZZ=ON -DRIVOZA_WERROR=OFF -DRIVOZA_BENCHMARKS=OFF
cmake --build build/fuzz -j"$(nproc)" --target "fuzz_$target"

corpus=tests/fuzz/corpus/$target
crashes=tests/fuzz/crashes/$target
mkdir -p "$corpus" "$crashes"
# New inputs go to a scratch folder first and are merged into the corpus at
# the end, so that only those that add coverage are kept.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "build/fuzz/tests/fuzz/fuzz_$target" -max_total_time=$((minutes * 60)) -rss_limit_mb=2048 \
  -timeout=20 -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" \
  "$scratch" "$corpus" || status=$?
"build/fuzz/tests/fuzz/fuzz_$target" -merge=1 "$corpus" "$scratch" >/dev/null 2>&1 || true
exit $status
