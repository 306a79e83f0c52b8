#!/usr/bin/env bash
# End to end: the real scrivlet binary on the test book's manuscript folder (a Book.txt with front,
# main and back matter, a part, a chapter in a subfolder with a non-ASCII name, a missing entry).
# Opens the chapter in the subfolder, which opens the book with it, moves through the chapters in
# book order with Ctrl+Page Down / Ctrl+Page Up, and finds the Book.txt untouched. Run it under scripts/run-gui-test.
set -euo pipefail
binary=${1:?usage: book.sh PATH-TO-scrivlet}

. "$(dirname "$0")/lib.sh"
scratch_with_app
use_private_home
cp -r "$(dirname "$0")/../data/book" "$work/book"
manuscript=$work/book/manuscript
cp "$manuscript/Book.txt" "$work/Book.txt.before"

"$binary" "$manuscript/part one/Kapitel über Karten.md" 2>"$work/app.log" &
app_pid=$!
wait_for 30 window_named "Kapitel über Karten" || { echo "FAIL: no window for the chapter"; cat "$work/app.log"; exit 1; }
window=$(focus_window "Kapitel über Karten")

# Book.txt's order: preface, part-one.md, part one/Kapitel über Karten.md, chapter two.txt,
# missing chapter.md (no such file, passed over), appendix.md.
step() {
  local key=$1 title=$2
  xdotool key --window "$window" "$key"
  wait_for 15 window_named "$title" || { echo "FAIL: $key did not open $title"; xdotool getwindowname "$window"; exit 1; }
  window=$(focus_window "$title")
}
step ctrl+Next "chapter two"
echo "ok: a chapter opened in its subfolder opens with its book"
step ctrl+Next "appendix"
echo "ok: a missing entry is passed over"
step ctrl+Prior "chapter two"
step ctrl+Prior "Kapitel über Karten"
step ctrl+Prior "part-one"
step ctrl+Prior "preface"
echo "ok: Ctrl+Page Up goes back in book order, out of a subfolder"
step ctrl+Next "part-one"
step ctrl+Next "Kapitel über Karten"
echo "ok: Ctrl+Page Down opens the next chapters in book order, into a subfolder"

cmp -s "$manuscript/Book.txt" "$work/Book.txt.before" || { echo "FAIL: Book.txt changed"; diff "$work/Book.txt.before" "$manuscript/Book.txt"; exit 1; }
echo "ok: moving through the book leaves Book.txt as it was"
echo "5 passed, 0 failed"
