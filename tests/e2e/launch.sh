#!/usr/bin/env bash
# End to end: how the real scrivlet binary starts. A path it cannot open is named on standard
# error, and the window opens all the same and says why (a file that exists opens in its folder);
# a running instance handed such a path keeps going; a running instance that no longer answers
# does not hold up the next launch, which opens a window of its own. Run it under
# scripts/run-gui-test.
set -euo pipefail
binary=${1:?usage: launch.sh PATH-TO-scrivlet}

work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
  done
  remove_work
}
trap cleanup EXIT
use_private_home
mkdir -p "$work/book" "$work/other"
passed=0

ended() { ! kill -0 "$1" 2>/dev/null; }

# Runs the binary on paths it cannot open (the last one opens) and expects, within 30 seconds, a
# window titled $2 and a line on standard error that names the last path and says $1. The app is
# ended afterwards.
expect_window_saying_why() {
  local reason=$1 title=$2; shift 2
  local last=${*: -1}
  "$binary" "$@" >"$work/out.log" 2>"$work/err.log" &
  local pid=$!
  if ! wait_for 30 window_named "$title"; then
    echo "FAIL: scrivlet $* showed no window titled $title"; cat "$work/err.log"; kill "$pid" 2>/dev/null; exit 1
  fi
  kill "$pid"
  wait_for 30 ended "$pid" || { echo "FAIL: scrivlet $* did not end on SIGTERM"; kill -9 "$pid"; exit 1; }
  if ! grep -qF "scrivlet: can't open \"$last\": $reason" "$work/err.log"; then
    echo "FAIL: no line for $last saying \"$reason\""; cat "$work/err.log"; exit 1
  fi
  echo "ok: a window ($title) for $(grep "can't open" "$work/err.log" | tail -n 1)"
  passed=$((passed + 1))
}

# Nothing there, or a pipe: nothing opens, not even the folder.
expect_window_saying_why "No such file or directory" scrivlet "$work/book/missing.md"
mkfifo "$work/book/pipe.md"
expect_window_saying_why "a pipe, not a file" scrivlet "$work/book/pipe.md"
# Files that are there but not UTF-8 text open in their folder, which says why.
printf '\xff\xfeH\0i\0\n\0' > "$work/book/utf16.md"
expect_window_saying_why "not valid UTF-8 text" book "$work/book/utf16.md"
printf 'caf\xe9\n' > "$work/book/latin1.md"
expect_window_saying_why "not valid UTF-8 text" book "$work/book/missing.md" "$work/book/latin1.md"
# A NUL byte: refused, and the file keeps every byte.
printf 'one\0two\n' > "$work/book/nul.md"
cp "$work/book/nul.md" "$work/nul.orig"
expect_window_saying_why "holds a NUL byte, which a text editor can't show" book "$work/book/nul.md"
cmp -s "$work/book/nul.md" "$work/nul.orig" || { echo "FAIL: the NUL file changed"; exit 1; }

# The running instance is handed a file it cannot open, then a pipe: it says why in its window,
# never waits on the pipe, and opens the next file it is given.
printf 'Fine.\n' > "$work/other/Fine.md"
printf '\xff\xfeH\0i\0\n\0' > "$work/other/utf16.md"
"$binary" "$work/other/Fine.md" 2>"$work/running.log" &
pids+=($!)
wait_for 30 window_named "Fine" || { echo "FAIL: no window for Fine"; cat "$work/running.log"; exit 1; }
timeout 20 "$binary" "$work/book/utf16.md" 2>"$work/handed.log" || { echo "FAIL: the second launch did not end"; exit 1; }
wait_for 15 window_named "book" || { echo "FAIL: the running instance did not open the folder of utf16.md"; exit 1; }
timeout 20 "$binary" "$work/book/pipe.md" 2>>"$work/handed.log" || { echo "FAIL: the launch with a pipe did not end"; exit 1; }
timeout 20 "$binary" "$work/other/Fine.md" 2>>"$work/handed.log"
wait_for 15 window_named "Fine" || { echo "FAIL: the running instance stalled after the pipe"; exit 1; }
grep -qF "can't open \"$work/book/utf16.md\": not valid UTF-8 text" "$work/handed.log" || { echo "FAIL: utf16.md not named"; cat "$work/handed.log"; exit 1; }
echo "ok: a running instance handed utf16.md and a pipe opened the folder, kept going and opened Fine"
passed=$((passed + 1))
kill "${pids[0]}"; wait "${pids[0]}" 2>/dev/null || true
pids=()

# A running instance that stops answering: the next launch waits a few seconds for it, then opens
# a window of its own. The instance that is stopped shows its window on an X server of its own:
# stopped while GTK holds the server for a moment (it grabs it now and then), it would freeze the
# display for every other client, the next launch and xdotool included.
printf 'First.\n' > "$work/book/First.md"
printf 'Second.\n' > "$work/book/Second.md"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 10 test -s "$work/display" || { echo "FAIL: no second X server"; exit 1; }
stopped_display=":$(tr -d '[:space:]' <"$work/display")"
DISPLAY=$stopped_display "$binary" "$work/book/First.md" 2>"$work/first.log" &
pids+=($!)
(export DISPLAY=$stopped_display; wait_for 30 window_named "First") ||
  { echo "FAIL: no window for First"; cat "$work/first.log"; exit 1; }
kill -STOP "${pids[1]}"
"$binary" "$work/book/pipe.md" "$work/book/Second.md" 2>"$work/second.log" &
pids+=($!)
wait_for 20 window_named "Second" || { echo "FAIL: the launch after a hung instance opened no window"; cat "$work/second.log"; exit 1; }
grep -q "can't open \"$work/book/pipe.md\"" "$work/second.log" || { echo "FAIL: the pipe was not named"; cat "$work/second.log"; exit 1; }
echo "ok: a launch after a hung instance opened Second in a window of its own"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
