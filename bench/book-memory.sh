#!/usr/bin/env bash
# The memory of the app and its web processes with a generated book of 60 chapters, 3 MB in all
# (generate_book 60 3072), a chapter in the middle open in the split view, the preview showing
# that chapter alone and then the whole book; measured at rest (tree_memory) once the app has
# been idle for 12 s.
#   scripts/run-gui-test bench/book-memory.sh build/bin/scrivlet
set -euo pipefail
binary=${1:?usage: book-memory.sh PATH-TO-scrivlet}
bin=$(dirname "$binary")
work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export GSETTINGS_BACKEND=keyfile
"$bin/generate_book" 60 3072 "$work/book"

tree() { local p=$1 c; echo "$p"; for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do tree "$c"; done; }
ticks() {
  local total=0 p s
  for p in $(tree "$app_pid"); do
    read -r s < "/proc/$p/stat" 2>/dev/null || continue
    s=${s##*) }; set -- $s; total=$(( total + ${12} + ${13} ))
  done
  echo $total
}
# Waits until the app and its processes have used no processor time for `1` seconds.
wait_still() {
  local still_for=$1 last=-1 since=$SECONDS now
  while [ $(( SECONDS - since )) -lt "$still_for" ]; do
    now=$(ticks)
    if [ "$now" != "$last" ]; then last=$now; since=$SECONDS; fi
    sleep 0.2
  done
}

for scope in false true; do
  mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
  printf "[org/scrivlet/Scrivlet]\nview-mode='split'\nwelcome-shown=true\npreview-book=%s\n" "$scope" \
    > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
  "$binary" "$work/book/manuscript/chapter-30.md" 2> "$work/app.log" &
  app_pid=$!
  wait_still 12
  echo "preview-book=$scope: $("$bin/tree_memory" "$app_pid" | tr '\n' ' ')"
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
done
