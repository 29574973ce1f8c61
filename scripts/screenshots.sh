#!/usr/bin/env bash
# Makes the README's pictures again from the session scripts kept in docs/:
# each docs/NAME.script is acted out by `rivoza script` from samples/ and
# writes docs/NAME.png; docs/desktop.png is a desktop session on Xvfb. Builds the release configuration first (the packages
# it needs come from scripts/install-deps.sh). Exits non-zero when a session
# fails or a picture could not be written.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target rivoza >/dev/null
rivoza="$PWD/build/release/apps/rivoza"

# The desktop session on Xvfb, photographed with xwd and ImageMagick.
if ! command -v xwd >/dev/null || ! command -v convert >/dev/null; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" apt-get install -y -q --no-install-recommends x11-apps imagemagick >/dev/null
fi
tests/desktop/xvfb_session_test.sh "$rivoza" samples docs/desktop.png | grep '^wrote'

for script in docs/*.script; do
  events=$(cd samples && "$rivoza" script --lang cs "../$script")
  if ! grep -q '"screenshot".*"written":true' <<<"$events" ||
     grep -q '"written":false' <<<"$events"; then
    echo "$script: no picture was written" >&2
    grep '"screenshot"' <<<"$events" >&2 || true
    exit 1
  fi
  grep -o '"screenshot":"[^"]*"' <<<"$events" | sed 's/"screenshot":"\.\.\/\(.*\)"/wrote \1/'
done
