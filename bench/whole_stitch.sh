#!/usr/bin/env bash
# The whole-stitch benchmark. For each case compared (2 x 1, 2 x 2 and 4 x 4
# grids of 1600 x 1200 JPEG files and 2 x 1 and 2 x 2 grids of 6000 x 4000
# JPEG files, columns first, no projection) every round runs, each in its own
# process:
#   - `rivoza stitch -q --layout CxR FILES -o OUT.jpg`, the whole program as
#     a user runs it (loading the component, decoding, stitching, encoding);
#   - OpenCV's stitcher (SCANS mode, all cores) on the same files, decoding
#     and encoding included (bench/opencv_stitch.py);
#   - the codec floor: the case's files decoded concurrently, one thread per
#     core, and the panorama encoded with our settings, nothing else;
#   - the same stitch in rivoza_stitch_bench's process, for the share of each
#     stage.
# It prints the medians as tables: times, the ratio to OpenCV, both peak
# memories, the floor and Rivoza's total as a multiple of it, and the stage
# shares.
#
# Usage: bench/whole_stitch.sh [BUILD_DIR [REPETITIONS [all]]]
#   BUILD_DIR defaults to build/release (configured here when it is not yet),
#   REPETITIONS to 5; with "all" the stage table also covers the rows-first
#   and projected cases (in-process only). The input images are written once
#   to $RIVOZA_BENCH_INPUTS (default /tmp/rivoza-stitch-bench), about 60 MB;
#   the panoramas go to its out/ folder.
#
# The OpenCV columns need Debian's python3-opencv. It is installed here when
# it is missing and root (or sudo) is at hand; otherwise they stay empty.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
repetitions=${2:-5}
every_case=${3:-}
inputs=${RIVOZA_BENCH_INPUTS:-/tmp/rivoza-stitch-bench}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)" --target rivoza_stitch_bench rivoza Rivoza
bench="$build/bench/rivoza_stitch_bench"
rivoza="$build/apps/rivoza"
"$bench" inputs "$inputs"
mkdir -p "$inputs/out"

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
  echo "python3-opencv is not installed (apt-get install python3-opencv): no OpenCV columns." >&2
  opencv=no
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT
echo "load before: $(uptime)" >&2
for round in $(seq "$repetitions"); do
  for name in $("$bench" cases --headline); do
    echo "round $round/$repetitions: $name" >&2
    read -r layout files < <("$bench" files "$inputs" "$name")
    panorama="$inputs/out/$name.jpg"
    # shellcheck disable=SC2086 # the file names are the bench's own, without spaces
    "$bench" measure rivoza "$name" -- "$rivoza" stitch -q --layout "$layout" $files -o "$panorama" \
      >>"$results" || echo "$name: rivoza stitch failed" >&2
    "$bench" run "$inputs" "$name" >>"$results" || echo "$name: in-process stitch failed" >&2
    "$bench" floor "$inputs" "$name" "$panorama" >>"$results" || echo "$name: codec floor failed" >&2
    if [ "$opencv" = yes ]; then
      "$bench" measure opencv "$name" -- /usr/bin/python3 bench/opencv_stitch.py "$inputs" "$name" \
        >>"$results" || echo "$name: OpenCV failed" >&2
    fi
  done
  if [ "$every_case" = all ]; then
    for name in $("$bench" cases); do
      case " $("$bench" cases --headline | tr '\n' ' ') " in *" $name "*) continue ;; esac
      echo "round $round/$repetitions: $name (in-process)" >&2
      "$bench" run "$inputs" "$name" >>"$results" || echo "$name failed" >&2
    done
  fi
done
echo "load after: $(uptime)" >&2

"$bench" table <"$results"
