# Shared by the end-to-end scripts (sourced, not run): a private home folder and waiting for the
# app's windows and processes, in the script's temporary folder `work` (made by `scratch_with_app`
# or by the script itself).

# For the scripts that start one app: `work` made, and at exit the app ($app_pid) ended and `work`
# removed.
scratch_with_app() {
  work=$(mktemp -d)
  app_pid=""
  trap 'end_app "$app_pid"; remove_work' EXIT
}

# Ends the app $1 (a child of the script; none when empty) and waits, up to 30 seconds, until it
# has.
end_app() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  local deadline=$((SECONDS + 30))
  while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  wait "$1" 2>/dev/null || true
}

# Removes `work`. The app's web processes end just after the app and may still be writing their
# caches in it: removal is tried again until it succeeds, for up to 30 seconds.
remove_work() {
  local deadline=$((SECONDS + 30))
  until rm -rf "$work" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then rm -rf "$work"; return; fi
    sleep 0.2
  done
}

# HOME and the XDG folders inside $work, and the settings in memory, so no test touches the
# user's own.
use_private_home() {
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
  export GSETTINGS_BACKEND=memory
  mkdir -p "$HOME"
}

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

# The id of the window titled exactly $1, given the keyboard. A window can have its title before
# it is shown, when it cannot take the focus yet: asked again until it has it (up to 15 seconds).
focus_window() {
  local id deadline=$((SECONDS + 15))
  id=$(xdotool search --name "^$1\$" | head -n 1)
  until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] || [ $SECONDS -ge $deadline ]; do
    { xdotool windowactivate --sync "$id" || xdotool windowfocus --sync "$id"; } >/dev/null 2>&1 || true
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] || sleep 0.1
  done
  echo "$id"
}

# Whether a web process runs below process $1 (the engine puts a sandbox process in between).
web_process_below() {
  ps -e -o pid=,ppid=,comm= | awk -v root="$1" '
    { parent[$1] = $2; name[$1] = $3 }
    END { for (p in name) if (name[p] ~ /^WebKitWebProces/) for (q = p; q in parent && q > 1; q = parent[q]) if (parent[q] == root) { found = 1 } ; exit !found }'
}
