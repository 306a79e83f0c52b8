#!/usr/bin/env bash
# Time from launching scrivlet to the first frame of its window showing a document (Write mode,
# so no web process is started), over several runs. Run under scripts/run-gui-test:
#   scripts/run-gui-test bench/measure-startup.sh build/bin/scrivlet [RUNS]
set -euo pipefail
binary=${1:?usage: measure-startup.sh PATH-TO-scrivlet [RUNS]}
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home GSETTINGS_BACKEND=memory SCRIVLET_TRACE_STARTUP=1
mkdir -p "$HOME" "$work/book"
for i in $(seq 1 40); do printf '# Chapter %d\n\nText of the chapter.\n' "$i" > "$work/book/Chapter $i.md"; done
for run in $(seq 1 "$runs"); do
  start=$(date +%s%6N)
  "$binary" "$work/book/Chapter 1.md" 2> "$work/log" &
  pid=$!
  for _ in $(seq 1 300); do grep -q "first frame" "$work/log" 2>/dev/null && break; sleep 0.05; done
  frame=$(sed -n 's/.*first frame at \([0-9]*\) us.*/\1/p' "$work/log" | head -n 1)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "run $run: $(( (frame - start) / 1000 )) ms"
done
