#!/usr/bin/env bash
# End to end: the real scrivlet binary writing to a full disk (a small file system of its own).
# The save fails and the words are kept in the app's data folder; with room again the save is
# tried again by itself. Full again, SIGTERM ends the app and the words are kept; the next start
# offers them, and "Open" puts them back into the file and saves them. Needs root for the mount (skipped otherwise). Run it under scripts/run-gui-test.
set -euo pipefail
binary=${1:?usage: save-failure.sh PATH-TO-scrivlet}

. "$(dirname "$0")/lib.sh"
scratch_with_app
use_private_home
disk=$work/disk
mkdir -p "$disk"
if ! mount -t tmpfs -o size=256k,mode=0755 scrivlet-test "$disk" 2>/dev/null; then
  echo "SKIP: a small file system cannot be mounted here"
  exit 77
fi
trap 'end_app "$app_pid"; umount -l "$disk" 2>/dev/null || true; remove_work' EXIT
mkdir -p "$disk/book"
printf 'The end.\n' > "$disk/book/Chapter.md"
recovery=$XDG_DATA_HOME/scrivlet/recovery

# The app's actions, over the session bus.
action() { gdbus call --session --dest org.scrivlet.Scrivlet --object-path /org/scrivlet/Scrivlet \
  --method "org.gtk.Actions.$1" "${@:2}" 2>/dev/null; }
offers_recovery() { action Describe open-recovered | grep -q '^((true,'; }
kept() { grep -qF "$1" "$recovery"/*.recovery 2>/dev/null; }
file_holds() { grep -qF "$1" "$disk/book/Chapter.md"; }
no_copies() { ! ls "$recovery"/*.recovery >/dev/null 2>&1; }

"$binary" "$disk/book/Chapter.md" 2>"$work/app.log" &
app_pid=$!
wait_for 30 window_named "Chapter" || { echo "FAIL: no window for Chapter"; exit 1; }
cat /dev/zero > "$disk/filler" 2>/dev/null || true

# Typed on a full disk: the save fails and a copy is kept while it does, so a crash loses nothing.
window=$(focus_window "Chapter")
xdotool key --window "$window" ctrl+Home
xdotool type --delay 20 "Lost words. "
wait_for 10 window_named "Chapter •" || { echo "FAIL: the typing never reached the editor"; exit 1; }
wait_for 15 kept "words." || { echo "FAIL: no copy kept while the save fails"; cat "$work/app.log" "$recovery"/*; exit 1; }
grep -q "save failed for $disk/book/Chapter.md: No space left on device" "$work/app.log" ||
  { echo "FAIL: the failed save was not logged"; cat "$work/app.log"; exit 1; }
echo "ok: a failing save keeps a copy in the data folder"

# With room again, the save is tried again by itself; the words are saved and the copy goes.
rm -f "$disk/filler"
wait_for 20 window_named "Chapter" || { echo "FAIL: the save was not tried again once there was room"; exit 1; }
file_holds "words. The end." || { echo "FAIL: the retried save lost words"; cat "$disk/book/Chapter.md"; exit 1; }
wait_for 10 no_copies || { echo "FAIL: the copy stays after the text was saved"; ls "$recovery"; exit 1; }
echo "ok: once there is room the failed save succeeds by itself"

# Full again; more words, then a logout: SIGTERM keeps them before the app ends.
cat /dev/zero > "$disk/filler" 2>/dev/null || true
xdotool key --window "$window" ctrl+End
xdotool type --delay 20 "Last line."
# The keys have arrived once the title marks the edit.
wait_for 10 window_named "Chapter •" || { echo "FAIL: the typing never reached the editor"; exit 1; }
kill -TERM "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
kept "Last line." || { echo "FAIL: words typed before SIGTERM were not kept"; cat "$recovery"/*.recovery; exit 1; }
[ "$(ls "$recovery"/*.recovery | wc -l)" -eq 1 ] || { echo "FAIL: more than one copy"; ls "$recovery"; exit 1; }
grep -q "^path=$disk/book/Chapter.md$" "$recovery"/*.recovery || { echo "FAIL: the copy does not name its file"; exit 1; }
file_holds "words. The end." && ! file_holds "Last line." || { echo "FAIL: the file was damaged"; exit 1; }
echo "ok: SIGTERM with a failing save keeps the words"

# The next start offers them; with room again, Open puts them into the file and saves them.
grep -q "^saved=" "$recovery"/*.recovery || { echo "FAIL: the copy has no date"; exit 1; }
"$binary" "$disk/book/Chapter.md" 2>>"$work/app.log" &
app_pid=$!
wait_for 30 window_named "Chapter" || { echo "FAIL: no window for Chapter after the restart"; exit 1; }
wait_for 15 offers_recovery || { echo "FAIL: the recovered text is not offered"; exit 1; }
echo "ok: the next start offers the recovered text"
rm -f "$disk/filler"
action Activate open-recovered '[]' '{}' >/dev/null
wait_for 15 file_holds "Last line." || { echo "FAIL: Open did not save the recovered text"; cat "$disk/book/Chapter.md"; exit 1; }
file_holds "words. The end." || { echo "FAIL: the recovered text is not whole"; cat "$disk/book/Chapter.md"; exit 1; }
wait_for 10 no_copies || { echo "FAIL: the copy stays after the text was saved"; ls "$recovery"; exit 1; }
offers_recovery && { echo "FAIL: still offered after it was opened"; exit 1; }
wait_for 10 window_named "Chapter" || { echo "FAIL: the document stays unsaved"; exit 1; }
echo "ok: Open saves the recovered text into its file and drops the copy"
echo "5 passed, 0 failed"
