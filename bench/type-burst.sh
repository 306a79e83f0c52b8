#!/usr/bin/env bash
# A writer's burst of typing at the end of a generated manuscript (1 MB unless told) in the real
# app, launched in the Write mode (the default view mode) or the split view, or at the end of the
# middle chapter of a generated book of 60 chapters (KB in all) in the split view showing the whole
# book ("book"), with a private home
# folder and settings of its own. Per run: the time from launch to the first frame, the time until
# the app's CPU use stops after launch and the CPU time it used until then, then 200 keys typed
# with xdotool 30 ms apart after ctrl+End; checks that the saved file ends with all of them, and
# reports how long after the last key the CPU use of the app and its web processes stops, the
# app's peak resident memory, the resident memory of the app and its web processes together right
# after the burst, and at rest their proportional set sizes (smaps_rollup) and tree_memory's count.
# Run it under scripts/run-gui-test (generate_manuscript is looked for beside the app):
#   scripts/run-gui-test bench/type-burst.sh build/bin/scrivlet [RUNS] [KB] [write|split|book]
set -euo pipefail
binary=${1:?usage: type-burst.sh PATH-TO-scrivlet [RUNS] [KB] [write|split|book]}
runs=${2:-3}
kilobytes=${3:-1024}
mode=${4:-write}
generator=$(dirname "$binary")/generate_manuscript
[ "$mode" = book ] && generator=$(dirname "$binary")/generate_book
[ -x "$generator" ] || { echo "type-burst.sh: $generator is missing (build the generate_manuscript and generate_book targets)"; exit 2; }

work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export SCRIVLET_TRACE_STARTUP=1
mkdir -p "$HOME" "$work/book"
if [ "$mode" = split ] || [ "$mode" = book ]; then
  # The split view from launch, as a writer who keeps it finds the app.
  export GSETTINGS_BACKEND=keyfile
  mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
  scope=false
  [ "$mode" = book ] && scope=true
  printf "[org/scrivlet/Scrivlet]\nview-mode='split'\nwelcome-shown=true\npreview-book=%s\n" "$scope" \
    > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
else
  export GSETTINGS_BACKEND=memory
fi
if [ "$mode" = book ]; then
  book=$work/book/manuscript/chapter-30.md
else
  book=$work/book/Book.md
fi
title=$(basename "$book" .md)
keys=$(for _ in $(seq 1 20); do printf 'abcd efgh'; printf 'i'; done) # 200 characters
[ ${#keys} -eq 200 ] || { echo "type-burst.sh: the key string has ${#keys} characters"; exit 2; }

# Microseconds of the wall clock, without starting a process.
now_us() { local t=${EPOCHREALTIME/./}; echo "${t}"; }
# The app and the processes it started (the web engine's), at any depth.
tree() { local p=$1 c; echo "$p"; for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do tree "$c"; done; }
# Their CPU time so far in clock ticks (user + system: fields 14 and 15 of /proc/PID/stat).
ticks() {
  local total=0 p s
  for p in $(tree "$app_pid"); do
    read -r s < "/proc/$p/stat" 2>/dev/null || continue
    s=${s##*) }; set -- $s; total=$(( total + ${12} + ${13} ))
  done
  echo $total
}
# Their resident memory together, in kB.
rss_kb() { local p; for p in $(tree "$app_pid"); do awk '/^VmRSS:/ { print $2 }' /proc/"$p"/status 2>/dev/null; done | awk '{ s += $1 } END { print s }'; }
# Their proportional set sizes together (a page shared by n processes counts 1/n), in kB.
pss_kb() { local p; for p in $(tree "$app_pid"); do awk '/^Pss:/ { print $2 }' /proc/"$p"/smaps_rollup 2>/dev/null; done | awk '{ s += $1 } END { print s }'; }
# Samples "wall-clock-us ticks" every 20 ms into $1 until the file $2 exists.
# The processes are listed once (none start or end during a burst) and read without starting a
# process, so a sample takes well under the 20 ms between samples.
sample() {
  local out=$1 stop=$2 pids p s total t
  pids=$(tree "$app_pid")
  while [ ! -e "$stop" ]; do
    total=0
    for p in $pids; do
      read -r s < "/proc/$p/stat" 2>/dev/null || continue
      s=${s##*) }; set -- $s; total=$(( total + ${12} + ${13} ))
    done
    t=${EPOCHREALTIME/./}
    echo "$t $total"
    sleep 0.02
  done > "$out"
}
# Waits until the CPU time has stood still for $1 seconds (at most $2 seconds); prints the seconds
# from $3 (us) to the start of that still stretch.
wait_still() {
  local still_for=$1 limit=$2 from=$3 last=-1 since=0 now t
  local deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    now=$(ticks); t=$(now_us)
    if [ "$now" != "$last" ]; then last=$now; since=$t; fi
    if [ $(( t - since )) -ge $(( still_for * 1000000 )) ]; then
      echo $(( (since - from) / 1000 )); return 0
    fi
    sleep 0.05
  done
  echo "never"; return 1
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for run in $(seq 1 "$runs"); do
  if [ "$mode" = book ]; then
    rm -rf "$work/book"; "$generator" 60 "$kilobytes" "$work/book"
  else
    "$generator" "$kilobytes" "$book"
  fi
  start=$(now_us)
  "$binary" "$book" 2> "$work/app.log" &
  app_pid=$!
  for _ in $(seq 1 600); do grep -q "first frame" "$work/app.log" 2>/dev/null && break; sleep 0.05; done
  frame=$(sed -n 's/.*first frame at \([0-9]*\) us.*/\1/p' "$work/app.log" | head -n 1)
  [ -n "$frame" ] || { echo "FAIL: no first frame"; cat "$work/app.log"; exit 1; }
  first_frame_ms=$(( (frame - start) / 1000 ))
  # Busy after launch: styling in the background, layout of the whole text.
  settled_ms=$(wait_still 1 180 "$start") || { echo "FAIL: the app never came to rest after launch"; exit 1; }
  # Clock ticks of 10 ms (getconf CLK_TCK is 100 here) until then, the still second included.
  launch_cpu_ms=$(( $(ticks) * 1000 / $(getconf CLK_TCK) ))
  window=$(xdotool search --name "^$title\$" | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --window "$window" ctrl+End
  wait_still 1 30 "$(now_us)" > /dev/null

  rm -f "$work/stop"
  sample "$work/samples" "$work/stop" &
  sampler=$!
  sleep 0.3
  xdotool type --delay 30 "$keys"
  # xdotool waits half the delay after each key's release: the last key left 15 ms earlier.
  last_key=$(( $(now_us) - 15000 ))
  sleep 4
  touch "$work/stop"; wait "$sampler"
  # The first sample after the last key from which the ticks stand still for 200 ms.
  idle_ms=$(awk -v last="$last_key" '
    { t[NR] = $1; k[NR] = $2 }
    END {
      for (i = 1; i <= NR; i++) {
        if (t[i] < last) continue
        # Where the still stretch that holds sample i began.
        s = i; while (s > 1 && k[s - 1] == k[i]) s--
        j = i; while (j < NR && k[j + 1] == k[i]) j++
        if (t[j] - t[s] >= 200000) { d = (t[s] - last) / 1000; if (d < 0) d = 0; printf "%d", d; exit }
      }
      print "never"
    }' "$work/samples")

  # The autosave comes 1.5 s after the last key.
  saved=no
  for _ in $(seq 1 100); do
    if [ "$(tail -c 250 "$book" | tr -d '\n' | tail -c 200)" = "$keys" ]; then saved=yes; break; fi
    sleep 0.1
  done
  hwm_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status")
  tree_kb=$(rss_kb)
  # At rest (the app hands freed memory back after 5 s all but idle): the tree's memory counted
  # three ways (tree_memory).
  wait_still 12 120 "$(now_us)" > /dev/null || true
  at_rest_pss_kb=$(pss_kb)
  # Each process's share of it (the sandbox's helpers, under 1 MB, left out).
  by_process=$(for p in $(tree "$app_pid"); do
    awk -v name="$(cat /proc/"$p"/comm 2>/dev/null)" '/^Pss:/ && $2 >= 1024 { printf "%s %d MB, ", name, $2 / 1024 }' \
      /proc/"$p"/smaps_rollup 2>/dev/null
  done)
  at_rest=$("$(dirname "$binary")/tree_memory" "$app_pid" | tr '\n' ' ')
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
  [ "$saved" = yes ] || { echo "FAIL: run $run: the file does not end with the 200 typed keys:"; tail -c 300 "$book"; exit 1; }
  echo "run $run (load $(cut -d' ' -f1-3 /proc/loadavg)): first frame ${first_frame_ms} ms;" \
       "at rest after launch ${settled_ms} ms, ${launch_cpu_ms} ms CPU; 200 keys all saved;" \
       "idle ${idle_ms} ms after the last key; VmHWM $(( hwm_kb / 1024 )) MB;" \
       "app and web processes resident $(( tree_kb / 1024 )) MB; at rest: PSS $(( at_rest_pss_kb / 1024 )) MB (${by_process%, }); $at_rest"
  echo "$first_frame_ms $settled_ms $idle_ms $hwm_kb $tree_kb $launch_cpu_ms $at_rest_pss_kb" >> "$work/results"
done
echo "median of $runs: first frame $(cut -d' ' -f1 "$work/results" | median) ms;" \
     "at rest after launch $(cut -d' ' -f2 "$work/results" | median) ms, $(cut -d' ' -f6 "$work/results" | median) ms CPU;" \
     "idle after the last key $(cut -d' ' -f3 "$work/results" | median) ms;" \
     "VmHWM $(( $(cut -d' ' -f4 "$work/results" | median) / 1024 )) MB;" \
     "app and web processes resident $(( $(cut -d' ' -f5 "$work/results" | median) / 1024 )) MB;" \
     "PSS at rest $(( $(cut -d' ' -f7 "$work/results" | median) / 1024 )) MB"
