#!/usr/bin/env bash
# End to end: the slash menu in the real scrivlet binary, typed into with xdotool. "/", a query and
# Return turn the line into a heading on disk, at the start of a chapter longer than the window and
# on the empty line at its end; "/" and Escape leave the slash as typed. Run it under
# scripts/run-gui-test.
set -euo pipefail
binary=${1:?usage: slash-menu.sh PATH-TO-scrivlet}

. "$(dirname "$0")/lib.sh"
scratch_with_app
use_private_home
mkdir -p "$work/book"
file=$work/book/Chapter.md
{
  printf 'The end.\n\n'
  for i in $(seq 1 80); do
    printf 'Paragraph %s of the chapter, which runs on for a while so that it wraps onto a second line.\n\n' "$i"
  done
} > "$file"
holds() { grep -qzF -e "$1" "$file"; }
first_line_is() { [ "$(head -n 1 "$file")" = "$1" ]; }
ends_with() { [ "$(tail -c ${#1} "$file")" = "$1" ]; }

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

# On the empty last line of the chapter, below the window's first screenful.
xdotool key --window "$window" ctrl+End
sleep 0.5
xdotool type --delay 30 "/heading 1"
sleep 0.3
xdotool key --window "$window" Return
xdotool type --delay 30 "Coda"
wait_for 15 ends_with $'line.\n\n# Coda' || { echo "FAIL: /heading 1 at the end made no heading"; tail -c 200 "$file"; exit 1; }
echo "ok: /heading 1 and Return made the last line a heading"

# "/" and Escape: the slash stays, and Return afterwards is an ordinary line break.
xdotool key --window "$window" Return
xdotool type --delay 30 "/"
sleep 0.3
xdotool key --window "$window" Escape
xdotool type --delay 30 "x"
wait_for 15 ends_with $'# Coda\n/x' || { echo "FAIL: Escape did not leave the slash"; tail -c 200 "$file"; exit 1; }
echo "ok: / and Escape left the slash in the text"
echo "3 passed, 0 failed"
