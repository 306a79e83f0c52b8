#!/usr/bin/env bash
# End to end: names whose bytes are not UTF-8. A file named with the byte 0xFF opens from the
# command line, shows its name in display form (U+FFFD) and saves under its own bytes; a folder
# whose own name is not UTF-8 opens, and so does a chapter inside it. Run it under
# scripts/run-gui-test.
set -euo pipefail
binary=${1:?usage: odd-names.sh PATH-TO-scrivlet}

. "$(dirname "$0")/lib.sh"
scratch_with_app
use_private_home
ff=$(printf '\xff')
fe=$(printf '\xfe')
shown=$(printf '\xef\xbf\xbd') # U+FFFD, what the desktop shows for a byte that is not UTF-8
mkdir -p "$work/book" "$work/b${fe}ok"
printf 'The end.\n' > "$work/book/${ff}.md"
printf 'Its neighbour.\n' > "$work/book/${fe}.md"
printf 'Inside.\n' > "$work/b${fe}ok/chapter.md"

# The app is still running (it did not crash).
alive() { kill -0 "$app_pid" 2>/dev/null || { echo "FAIL: scrivlet ended: $1"; tail -n 20 "$work/app.log"; exit 1; }; }

"$binary" "$work/book/${ff}.md" 2>"$work/app.log" &
app_pid=$!
wait_for 30 window_named "$shown" || { alive "opening ${ff}.md"; echo "FAIL: no window titled $shown"; exit 1; }
window=$(focus_window "$shown")
xdotool key --window "$window" ctrl+End
xdotool type --delay 20 "Written."
wait_for 15 grep -q "Written." "$work/book/${ff}.md" || { alive "typing"; echo "FAIL: the words were not saved"; exit 1; }
grep -q "Written." "$work/book/${fe}.md" && { echo "FAIL: the neighbour was written"; exit 1; }
alive "saving"
echo "ok: the file named with byte 0xFF opened as $shown and saved under its own name"
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""

"$binary" "$work/b${fe}ok" 2>"$work/app.log" &
app_pid=$!
wait_for 30 window_named "b${shown}ok" || { alive "opening the folder"; echo "FAIL: no window titled b${shown}ok"; exit 1; }
alive "showing the folder"
echo "ok: the folder whose name is not UTF-8 opened as b${shown}ok"

# A chapter inside it, handed to the running instance.
timeout 20 "$binary" "$work/b${fe}ok/chapter.md"
wait_for 15 window_named "chapter" || { alive "opening chapter.md"; echo "FAIL: chapter.md did not open"; exit 1; }
window=$(focus_window "chapter")
xdotool key --window "$window" ctrl+End
xdotool type --delay 20 "More."
wait_for 15 grep -q "More." "$work/b${fe}ok/chapter.md" || { alive "typing"; echo "FAIL: the chapter was not saved"; exit 1; }
echo "ok: a chapter inside it opened and saved"
echo "3 passed, 0 failed"
