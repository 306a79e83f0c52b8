#!/usr/bin/env bash
# End to end: the real scrivlet binary on a display, with a private home folder. Types into the
# editor with xdotool and finds the words saved on disk; the split view, and not the Write view,
# starts the web engine; a second launch hands its file to the running instance. Run it under
# scripts/run-gui-test.
set -euo pipefail
binary=${1:?usage: type-and-save.sh PATH-TO-scrivlet}

. "$(dirname "$0")/lib.sh"
scratch_with_app
use_private_home
mkdir -p "$work/book"
printf 'The end.\n' > "$work/book/Chapter One.md"
printf '# Two\n' > "$work/book/Chapter Two.md"

saved() { grep -q "Once upon a time" "$work/book/Chapter One.md"; }

"$binary" "$work/book/Chapter One.md" 2>"$work/app.log" &
app_pid=$!
wait_for 30 window_named "Chapter One" || { echo "FAIL: no window for Chapter One"; exit 1; }
window=$(focus_window "Chapter One")
xdotool key --window "$window" ctrl+Home
xdotool type --delay 20 "Once upon a time. "
wait_for 15 saved || { echo "FAIL: the typed words were not saved"; cat "$work/book/Chapter One.md"; exit 1; }
echo "ok: typed words saved: $(head -c 40 "$work/book/Chapter One.md")"

# Return continues a list; Ctrl+B makes the selected word bold.
holds() { grep -qzF -e "$1" "$work/book/Chapter One.md"; }
xdotool key --window "$window" ctrl+End Return minus space
xdotool type --delay 20 "one"
xdotool key --window "$window" Return
xdotool type --delay 20 "two"
wait_for 15 holds $'- one\n- two' || { echo "FAIL: Return did not continue the list"; cat "$work/book/Chapter One.md"; exit 1; }
echo "ok: Return continued the list"
xdotool key --window "$window" ctrl+shift+Left ctrl+b
wait_for 15 holds "- **two**" || { echo "FAIL: Ctrl+B did not make the word bold"; cat "$work/book/Chapter One.md"; exit 1; }
echo "ok: Ctrl+B made the selected word bold"

# Ctrl+N makes "Untitled.md" in the open document's folder and opens it.
xdotool key --window "$window" ctrl+n
wait_for 15 test -f "$work/book/Untitled.md" || { echo "FAIL: Ctrl+N made no Untitled.md"; ls "$work/book"; exit 1; }
wait_for 15 window_named "Untitled" || { echo "FAIL: Untitled.md did not open"; exit 1; }
echo "ok: Ctrl+N made and opened Untitled.md"

# The Write view runs without the web engine; the split view loads its module and starts its web
# process.
engine_mapped() { grep -q "libwebkitgtk" "/proc/$app_pid/maps"; }
if engine_mapped; then echo "FAIL: the Write view loaded the web engine"; exit 1; fi
xdotool key --window "$window" ctrl+2
wait_for 20 web_process_below "$app_pid" || { echo "FAIL: the split view started no web process"; cat "$work/app.log"; exit 1; }
if grep -q "web engine" "$work/app.log"; then echo "FAIL: the web engine did not load"; cat "$work/app.log"; exit 1; fi
engine_mapped || { echo "FAIL: the split view runs without the web engine's library"; exit 1; }
echo "ok: the Write view runs without the web engine, the split view runs it"

# A second launch hands its file over and exits.
timeout 20 "$binary" "$work/book/Chapter Two.md"
wait_for 15 window_named "Chapter Two" || { echo "FAIL: the running instance did not open Chapter Two"; exit 1; }
echo "ok: second launch opened Chapter Two in the running instance"
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""

# Without a session bus the app still starts, as an instance of its own.
printf 'Alone.\n' > "$work/book/Solo.md"
DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$binary" "$work/book/Solo.md" 2>/dev/null &
app_pid=$!
wait_for 30 window_named "Solo" || { echo "FAIL: no window without a session bus"; exit 1; }
echo "ok: runs without a session bus"

# Ended by a signal (a logout) before the autosave: the words are saved on the way out.
solo=$(focus_window "Solo")
xdotool key --window "$solo" ctrl+End
xdotool type --delay 20 "Kept."
# The keys have arrived once the title marks the edit (a busy machine may still be reading them).
wait_for 10 window_named "Solo •" || { echo "FAIL: the typing never reached the editor"; exit 1; }
kill -TERM "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
grep -q "Kept." "$work/book/Solo.md" || { echo "FAIL: words typed before SIGTERM were lost"; cat "$work/book/Solo.md"; exit 1; }
echo "ok: SIGTERM saves the open document"
echo "8 passed, 0 failed"
