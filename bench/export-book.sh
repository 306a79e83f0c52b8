#!/usr/bin/env bash
# The book's export from the command line, as a writer runs it, beside pandoc's EPUB writer on the
# same chapters (when pandoc is installed): a generated book of 60 chapters, 3 MB in all, and one
# 3.2 MB novel in a single file. Wall time and peak resident memory (GNU time), three runs each.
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
  local label=$1; shift
  for run in 1 2 3; do
    /usr/bin/time -o "$work/times" -a -f "$label run $run: %e s, %M KB peak" "$@" >/dev/null 2>"$work/err" ||
      { cat "$work/err"; exit 1; }
  done
}

for book in book novel; do
  measure "$book epub" "$build/bin/scrivlet-render" --book "$work/$book" --epub "$work/$book.epub"
  measure "$book html" "$build/bin/scrivlet-render" --book "$work/$book"
  if [ "$with_pandoc" = yes ] && command -v pandoc >/dev/null; then
    if [ "$book" = book ]; then
      mapfile -t files < <(sed "s|^|$work/book/manuscript/|" "$work/book/manuscript/Book.txt")
    else
      files=("$work/novel/novel.md")
    fi
    measure "$book pandoc epub" pandoc -f markdown -o "$work/$book-pandoc.epub" "${files[@]}"
  fi
done
cat "$work/times"
