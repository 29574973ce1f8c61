#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds the
# release configuration and stitches the sample photographs in samples/ into
# out/panorama.jpg, with the progress line on stderr. Exits non-zero when any
# of it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j"$(nproc)" --target rivoza

mkdir -p out
panorama="$PWD/out/panorama.jpg"
echo "Stitching the 2 x 2 sample photographs in samples/ ..." >&2
build/release/apps/rivoza stitch --layout 2x2 \
  samples/coffee-1-top-left.jpg samples/coffee-2-top-right.jpg \
  samples/coffee-3-bottom-left.jpg samples/coffee-4-bottom-right.jpg \
  -o "$panorama"
echo "The panorama is in $panorama"
