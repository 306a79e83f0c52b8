#!/usr/bin/env bash
# End to end: how the real scrivlet binary starts. Paths it cannot open are named on standard
# error, and with none left it exits without a window; a running instance that no longer answers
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
  rm -rf "$work"
}
trap cleanup EXIT
use_private_home
mkdir -p "$work/book"
passed=0


# Runs the binary on the given paths, which it cannot open, and expects an exit status of 1 within
# ten seconds and one line on standard error that names the path and the reason.
expect_refused() {
  local reason=$1; shift
  local status=0
  timeout 10 "$binary" "$@" >"$work/out.log" 2>"$work/err.log" || status=$?
  if [ "$status" -ne 1 ]; then
    echo "FAIL: scrivlet $* exited with $status, not 1 (124: it hung)"; cat "$work/err.log"; exit 1
  fi
  if ! grep -qF "scrivlet: can't open \"$1\": $reason" "$work/err.log"; then
    echo "FAIL: no line for $1 saying \"$reason\""; cat "$work/err.log"; exit 1
  fi
  echo "ok: $(head -n 1 "$work/err.log")"
  passed=$((passed + 1))
}

expect_refused "No such file or directory" "$work/book/missing.md"
mkfifo "$work/book/pipe.md"
expect_refused "a pipe, not a file" "$work/book/pipe.md"
printf 'caf\xe9\n' > "$work/book/latin1.md"
expect_refused "not valid UTF-8 text" "$work/book/latin1.md" "$work/book/missing.md"
# A NUL byte: refused, and the file keeps every byte.
printf 'one\0two\n' > "$work/book/nul.md"
cp "$work/book/nul.md" "$work/nul.orig"
expect_refused "holds a NUL byte, which a text editor can't show" "$work/book/nul.md"
cmp -s "$work/book/nul.md" "$work/nul.orig" || { echo "FAIL: the NUL file changed"; exit 1; }

# A running instance that stops answering: the next launch waits a few seconds for it, then opens
# a window of its own.
printf 'First.\n' > "$work/book/First.md"
printf 'Second.\n' > "$work/book/Second.md"
"$binary" "$work/book/First.md" 2>"$work/first.log" &
pids+=($!)
wait_for 30 window_named "First" || { echo "FAIL: no window for First"; cat "$work/first.log"; exit 1; }
kill -STOP "${pids[0]}"
"$binary" "$work/book/pipe.md" "$work/book/Second.md" 2>"$work/second.log" &
pids+=($!)
wait_for 20 window_named "Second" || { echo "FAIL: the launch after a hung instance opened no window"; cat "$work/second.log"; exit 1; }
grep -q "can't open \"$work/book/pipe.md\"" "$work/second.log" || { echo "FAIL: the pipe was not named"; cat "$work/second.log"; exit 1; }
echo "ok: a launch after a hung instance opened Second in a window of its own"
passed=$((passed + 1))

echo "$passed passed, 0 failed"
