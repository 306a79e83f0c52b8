#!/usr/bin/env bash
# End to end: the slash menu in the real scrivlet binary, typed into with xdotool. "/", a query and
# Return turn the line into a heading on disk; "/" and Escape leave the slash as typed. Run it
# under scripts/run-gui-test.
set -euo pipefail
binary=${1:?usage: slash-menu.sh PATH-TO-scrivlet}

. "$(dirname "$0")/lib.sh"
scratch_with_app
use_private_home
mkdir -p "$work/book"
printf 'The end.\n' > "$work/book/Chapter.md"
file=$work/book/Chapter.md
holds() { grep -qzF -e "$1" "$file"; }
first_line_is() { [ "$(head -n 1 "$file")" = "$1" ]; }

"$binary" "$file" 2>"$work/app.log" &
app_pid=$!
wait_for 30 window_named "Chapter" || { echo "FAIL: no window for Chapter"; exit 1; }
window=$(focus_window "Chapter")

# At the start of a line: "/heading 1" and Return make it a heading.
xdotool key --window "$window" ctrl+Home
sleep 0.5
xdotool type --delay 30 "/heading 1"
sleep 0.3
xdotool key --window "$window" Return
wait_for 15 first_line_is "# The end." || { echo "FAIL: /heading 1 made no heading"; cat "$file"; exit 1; }
echo "ok: /heading 1 and Return made the line a heading"

# "/" and Escape: the slash stays, and Return afterwards is an ordinary line break.
xdotool key --window "$window" ctrl+End
sleep 0.5
xdotool type --delay 30 "/"
sleep 0.3
xdotool key --window "$window" Escape
xdotool type --delay 30 "x"
wait_for 15 holds $'# The end.\n/x' || { echo "FAIL: Escape did not leave the slash"; cat "$file"; exit 1; }
echo "ok: / and Escape left the slash in the text"
echo "2 passed, 0 failed"
