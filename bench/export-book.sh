#!/usr/bin/env bash
# The book's export from the command line, as a writer runs it, beside pandoc's EPUB writer on the
# same chapters (when pandoc is installed): a generated book of 60 chapters, 3 MB in all, and one
# 3.2 MB novel in a single file. Wall time and peak resident memory (GNU time), three runs each
# (pandoc once: it takes minutes), with the CPU time, which a busy machine changes less than the
# wall time, and the load average before each export.
#   bench/export-book.sh [BUILD] [--no-pandoc]
set -euo pipefail
build=${1:-build}
with_pandoc=yes
[ "${2:-}" = --no-pandoc ] && with_pandoc=no
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/generate_book" 60 3072 "$work/book"
mkdir -p "$work/novel"
"$build/bin/generate_manuscript" 3277 "$work/novel/novel.md"

measure() {
  local label=$1 runs=$2; shift 2
  for run in $(seq 1 "$runs"); do
    printf '%s run %s, load %s: ' "$label" "$run" "$(cut -d' ' -f1-3 /proc/loadavg)" >>"$work/times"
    /usr/bin/time -o "$work/times" -a -f "%e s wall, %U s user + %S s system, %M KB peak" "$@" >/dev/null 2>"$work/err" ||
      { cat "$work/err"; exit 1; }
  done
}

for book in book novel; do
  measure "$book epub" 3 "$build/bin/scrivlet-render" --book "$work/$book" --epub "$work/$book.epub"
  measure "$book html" 3 "$build/bin/scrivlet-render" --book "$work/$book" --html "$work/$book.html"
  if [ "$with_pandoc" = yes ] && command -v pandoc >/dev/null; then
    if [ "$book" = book ]; then
      mapfile -t files < <(sed "s|^|$work/book/manuscript/|" "$work/book/manuscript/Book.txt")
    else
      files=("$work/novel/novel.md")
    fi
    measure "$book pandoc epub" 1 pandoc -f markdown -o "$work/$book-pandoc.epub" "${files[@]}"
  fi
done
ls -l "$work"/*.epub "$work"/*.html | awk '{ print $5, $9 }' | sed "s|$work/||" >>"$work/times"
cat "$work/times"
