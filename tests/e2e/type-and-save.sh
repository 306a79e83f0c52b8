#!/usr/bin/env bash
# End to end: the real scrivlet binary on a display, with a private home folder. Types into the
# editor with xdotool and finds the words saved on disk; the split view starts the web engine; a
# second launch hands its file to the running instance. Run it under scripts/run-gui-test.
set -euo pipefail
binary=${1:?usage: type-and-save.sh PATH-TO-scrivlet}

work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$work/book"
printf 'The end.\n' > "$work/book/Chapter One.md"
printf '# Two\n' > "$work/book/Chapter Two.md"

# Waits up to $1 seconds for a condition (a command) to hold.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ $SECONDS -ge $deadline ]; then return 1; fi
    sleep 0.2
  done
}
window_named() { xdotool search --name "^$1\$" >/dev/null 2>&1; }
saved() { grep -q "Once upon a time" "$work/book/Chapter One.md"; }
# Whether a web process runs below the app (the engine puts a sandbox process in between).
web_process_below_app() {
  ps -e -o pid=,ppid=,comm= | awk -v root="$app_pid" '
    { parent[$1] = $2; name[$1] = $3 }
    END { for (p in name) if (name[p] ~ /^WebKitWebProces/) for (q = p; q in parent && q > 1; q = parent[q]) if (parent[q] == root) { found = 1 } ; exit !found }'
}

"$binary" "$work/book/Chapter One.md" 2>"$work/app.log" &
app_pid=$!
wait_for 30 window_named "Chapter One" || { echo "FAIL: no window for Chapter One"; exit 1; }
window=$(xdotool search --name "^Chapter One\$" | head -n 1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+Home
xdotool type --delay 20 "Once upon a time. "
wait_for 15 saved || { echo "FAIL: the typed words were not saved"; cat "$work/book/Chapter One.md"; exit 1; }
echo "ok: typed words saved: $(head -c 40 "$work/book/Chapter One.md")"

# The split view loads the web engine module and starts its web process.
xdotool key --window "$window" ctrl+2
wait_for 20 web_process_below_app || { echo "FAIL: the split view started no web process"; cat "$work/app.log"; exit 1; }
if grep -q "web engine" "$work/app.log"; then echo "FAIL: the web engine did not load"; cat "$work/app.log"; exit 1; fi
echo "ok: the split view runs the web engine"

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
echo "4 passed, 0 failed"
