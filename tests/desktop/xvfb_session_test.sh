#!/usr/bin/env bash
# The desktop session on a real X server: `rivoza open` with two sample
# photographs under Xvfb, worked with real X events (xdotool) as a person
# works it: the options are unfolded, the stitch button is pressed, the
# completion dialog is confirmed; then the main window must show the
# panorama and the file written with -o must hold it.
#
# Usage: xvfb_session_test.sh RIVOZA SAMPLES_DIR [SCREENSHOT.png]
# With a third argument, a picture of the screen is taken (xwd and
# ImageMagick's convert) while the unfolded dialog is open.
set -euo pipefail

rivoza=$1
samples=$2
screenshot=${3:-}

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: scripts/install-deps.sh installs it" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=
rivoza_pid=
cleanup() {
  [ -n "$rivoza_pid" ] && kill "$rivoza_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- rivoza stdout" >&2; cat "$work/out" >&2 || true
  echo "--- rivoza stderr" >&2; cat "$work/err" >&2 || true
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# A free display of its own, whatever else runs on the machine.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(cat "$work/display")"

start=$(date +%s%N)
"$rivoza" open --lang cs -o "$work/panorama.jpg" \
  "$samples/coffee-1-top-left.jpg" "$samples/coffee-2-top-right.jpg" >"$work/out" 2>"$work/err" &
rivoza_pid=$!

# The visible windows titled "Davuvuvu 2V" with their sizes: "id x y w h".
windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Davuvuvu 2V$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "$id $X $Y $WIDTH $HEIGHT"
  done
}
# The window of that title whose client area is $1 x $2 pixels.
window_of_size() {
  windows | awk -v w="$1" -v h="$2" '$4 == w && $5 == h { print; exit }'
}
# Clicks at x, y in the client area of the window described by "id x y w h".
click_in() {
  local id x y w h
  read -r id x y w h <<<"$1"
  # The pointer first goes there, then the button: a person's click.
  xdotool mousemove $((x + $2)) $((y + $3))
  sleep 0.2
  xdotool click 1
}

# The dialog, 410 pixels wide, folded to its grid and buttons.
dialog=
found() { dialog=$(windows | awk '$4 == 410 { print; exit }'); [ -n "$dialog" ]; }
wait_for 20 found || fail "the Davuvuvu 2V dialog did not appear"
appeared=$(( ($(date +%s%N) - start) / 1000000 ))
echo "the dialog appeared after $appeared ms"
# The component places its dialog once it is shown: the person clicks once
# it has come to rest.
settled() {
  local before=$dialog
  sleep 0.3
  found && [ "$dialog" = "$before" ]
}
wait_for 20 settled || fail "the dialog does not come to rest: $(windows)"

# The settings button (client 8,406 75 x 23) unfolds the options: the
# dialog grows to its full height.
click_in "$dialog" 45 417
unfolded() { dialog=$(windows | awk '$4 == 410 && $5 == 566 { print; exit }'); [ -n "$dialog" ]; }
wait_for 10 unfolded || fail "the options did not unfold: $(windows)"
if [ -n "$screenshot" ]; then
  sleep 0.5
  xwd -root -silent | convert xwd:- -trim +repage "$screenshot"
  echo "wrote $screenshot"
fi

# The stitch button "S&pojit" (client 240,406 75 x 23).
click_in "$dialog" 277 417

# The completion dialog (client 221 x 135): its OK button at 72,101 75 x 23.
finish=
finished() { finish=$(window_of_size 221 135); [ -n "$finish" ]; }
wait_for 30 finished || fail "the completion dialog did not appear: $(windows)"
click_in "$finish" 109 112

shows_panorama() { grep -q '^shown panorama 598x244$' "$work/out"; }
wait_for 10 shows_panorama || fail "the main window does not show the panorama"
grep -q "^saved $work/panorama.jpg\$" "$work/out" || fail "the panorama was not saved"
[ -s "$work/panorama.jpg" ] || fail "no file at $work/panorama.jpg"
info=$("$rivoza" info "$work/panorama.jpg")
grep -q '598 x 244' <<<"$info" || fail "the saved file is not the panorama: $info"
xdotool search --onlyvisible --name '^Rivoza$' >/dev/null || fail "no main window"
echo "desktop session passed"
