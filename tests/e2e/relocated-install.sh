#!/usr/bin/env bash
# End to end: an installation works wherever its tree ends up. Installs the build into a staging
# folder (DESTDIR) under one prefix, moves the tree elsewhere, and runs the moved programs: they
# find their resources, settings schema and web engine module beside themselves. Run it under
# scripts/run-gui-test.
set -euo pipefail
build=${1:?usage: relocated-install.sh BUILD-FOLDER}

. "$(dirname "$0")/lib.sh"
scratch_with_app
use_private_home
# The system's data folders only: the moved tree's schema must be found without them.
export XDG_DATA_DIRS=/usr/local/share:/usr/share
mkdir -p "$work/book"
passed=0
ok() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; [ -f "$work/app.log" ] && cat "$work/app.log"; exit 1; }

DESTDIR=$work/stage cmake --install "$build" --prefix /opt/scrivlet-staged >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }
mv "$work/stage/opt/scrivlet-staged" "$work/moved"
tree=$work/moved
[ -f "$tree/share/glib-2.0/schemas/gschemas.compiled" ] || fail "the install compiled no settings schema"
ok "installed with DESTDIR and moved to $tree"

[ "$("$tree/bin/scrivlet" --version)" = "$("$build/bin/scrivlet" --version)" ] || fail "scrivlet --version"
ok "the moved scrivlet --version runs"

printf '# Hello\n\nA tower.\n' > "$work/book/Chapter.md"
"$tree/bin/scrivlet-render" "$work/book/Chapter.md" >"$work/fragment.html" || fail "the moved scrivlet-render failed"
grep -q "<h1" "$work/fragment.html" || fail "the moved scrivlet-render rendered no heading"
"$tree/bin/scrivlet-render" --page "$work/book/Chapter.md" >"$work/page.html" || fail "scrivlet-render --page failed"
grep -qF "src: url('data:font/ttf;base64," "$work/page.html" ||
  fail "the moved scrivlet-render's page does not carry the moved fonts"
ok "the moved scrivlet-render's page carries the moved fonts"


"$tree/bin/scrivlet" "$work/book/Chapter.md" 2>"$work/app.log" &
app_pid=$!
wait_for 30 window_named "Chapter" || fail "the moved scrivlet showed no window"
window=$(focus_window "Chapter")
xdotool key --window "$window" ctrl+2
wait_for 20 web_process_below "$app_pid" || fail "the moved scrivlet's split view started no web process"
if grep -q "web engine module could not be loaded\|schema" "$work/app.log"; then fail "the moved scrivlet missed a file"; fi
ok "the moved scrivlet shows its split view with the web engine"

echo "$passed passed, 0 failed"
