#!/usr/bin/env bash
# The whole-stitch benchmark: every case of rivoza_stitch_bench (2 x 1, 2 x 2
# and 4 x 4 grids of 1600 x 1200 images and a 2 x 2 grid of 6000 x 4000
# images, rows first and columns first, with and without the cylindrical
# projection), each run in its own process so that its peak memory is its
# own, and OpenCV's stitcher on the 2 x 2 grid of 1600 x 1200 images in the
# same rounds. Prints a table of medians: time, the share of each stage, peak
# memory, and OpenCV's time as a multiple of Rivoza's.
#
# Usage: bench/whole_stitch.sh [BUILD_DIR [REPETITIONS]]
#   BUILD_DIR defaults to build/release (configured here when it is not yet),
#   REPETITIONS to 5. The input images are written once to
#   $RIVOZA_BENCH_INPUTS (default /tmp/rivoza-stitch-bench), about 25 MB.
#
# The OpenCV row needs Debian's python3-opencv. It is installed here when it
# is missing and root (or sudo) is at hand; otherwise the row is left out.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
repetitions=${2:-5}
inputs=${RIVOZA_BENCH_INPUTS:-/tmp/rivoza-stitch-bench}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)" --target rivoza_stitch_bench
bench="$build/bench/rivoza_stitch_bench"
"$bench" inputs "$inputs"

have_opencv() { /usr/bin/python3 -c 'import cv2' >/dev/null 2>&1; }
if ! have_opencv; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1 && as_root=(sudo)
  if [ "$(id -u)" -eq 0 ] || [ ${#as_root[@]} -gt 0 ]; then
    echo "Installing python3-opencv for the baseline ..." >&2
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends \
      python3-opencv >&2 || true
  fi
fi
opencv=yes
if ! have_opencv; then
  echo "python3-opencv is not installed (apt-get install python3-opencv): no OpenCV row." >&2
  opencv=no
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT
echo "load before: $(uptime)" >&2
for round in $(seq "$repetitions"); do
  for name in $("$bench" cases); do
    echo "round $round/$repetitions: $name" >&2
    "$bench" run "$inputs" "$name" >>"$results" || echo "$name failed" >&2
  done
  if [ "$opencv" = yes ]; then
    echo "round $round/$repetitions: OpenCV" >&2
    bench/opencv_stitch.py "$inputs" 1 >>"$results" || echo "OpenCV, 1 thread, failed" >&2
    bench/opencv_stitch.py "$inputs" >>"$results" || echo "OpenCV, all threads, failed" >&2
  fi
done
echo "load after: $(uptime)" >&2

"$bench" table <"$results"
