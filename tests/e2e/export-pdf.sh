#!/usr/bin/env bash
# End to end: scrivlet-render prints a book to PDF through the web engine. Each chapter starts a
# page, a {pagebreak} starts one, footnotes close their chapter, the chosen font is embedded, each
# page is numbered at its foot (the front matter i, ii…, the rest from 1); a
# failure leaves no file and an old file as it was, and without a display it says so. Run it
# under scripts/run-gui-test.
set -euo pipefail
render=${1:?usage: export-pdf.sh PATH-TO-scrivlet-render}
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap remove_work EXIT
fail() { echo "FAIL: $*"; exit 1; }
use_private_home
# The user's recently used files, which GTK's printing saves again: kept as they were.
mkdir -p "$XDG_DATA_HOME"
cat > "$XDG_DATA_HOME/recently-used.xbel" <<'XBEL'
<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
<bookmark href="file:///home/writer/letter.odt" added="2026-12-01T10:00:00Z" modified="2026-12-01T10:00:00Z" visited="2026-12-01T10:00:00Z"><info><metadata owner="http://freedesktop.org"><mime:mime-type type="application/vnd.oasis.opendocument.text"/><bookmark:applications><bookmark:application name="Writer" exec="writer %u" modified="2026-12-01T10:00:00Z" count="1"/></bookmark:applications></metadata></info></bookmark>
</xbel>
XBEL

book="$work/my book"
mkdir -p "$book/teil eins" "$work/out"
printf 'frontmatter.txt\nVorwort.md\nmainmatter.txt\nteil eins/Über Karten.md\nzwei.md\n' > "$book/Book.txt"
printf '# Vorwort\n\nBefore the book.\n' > "$book/Vorwort.md"
{
  printf '# Über Karten\n\nA map[^scale] is not the territory.\n\n'
  for i in $(seq 1 60); do printf 'Paragraph %d of a chapter long enough to fill more than one page of paper.\n\n' "$i"; done
  printf '{pagebreak}\n\n## After the break\n\nText.\n\n[^scale]: Every map has a scale.\n'
} > "$book/teil eins/Über Karten.md"
printf '# Chapter Two\n\nThe end.\n' > "$book/zwei.md"

pdf="$work/out/the böok.pdf"
"$render" --book "$book" --pdf "$pdf" --font duo --title "Böök" 2>"$work/err" || { cat "$work/err"; fail "no PDF"; }
[ -s "$pdf" ] || fail "the PDF is empty"

# Pages, as pdftotext separates them with form feeds: the first line of each.
pdftotext -layout "$pdf" "$work/text"
awk 'BEGIN { RS = "\f" } { n = split($0, lines, "\n"); for (i = 1; i <= n; i++) if (lines[i] ~ /[^ ]/) { sub(/^ +/, "", lines[i]); print lines[i]; break } }' \
  "$work/text" > "$work/firsts"
grep -qx 'Contents' "$work/firsts" || fail "the contents do not start a page: $(cat "$work/firsts")"
grep -qx 'Vorwort' "$work/firsts" || fail "the front matter does not start a page: $(cat "$work/firsts")"
grep -qx 'Über Karten' "$work/firsts" || fail "the first chapter does not start a page: $(cat "$work/firsts")"
grep -qx 'After the break' "$work/firsts" || fail "{pagebreak} does not start a page: $(cat "$work/firsts")"
grep -qx 'Chapter Two' "$work/firsts" || fail "the second chapter does not start a page: $(cat "$work/firsts")"
[ "$(grep -c 'Paragraph' "$work/text")" -eq 60 ] || fail "paragraphs are missing"
# The footnote closes its chapter, before the next one starts.
awk 'BEGIN { RS = "\f" } /Every map has a scale/ { note = NR } /Chapter Two/ && NR > 1 { two = NR } END { exit !(note && note < two) }' \
  "$work/text" || fail "the footnote is not at the end of its chapter"
# Each page's last line is its number: the contents and the preface i and ii, the rest from 1.
awk 'BEGIN { RS = "\f" } { n = split($0, lines, "\n"); last = ""; for (i = 1; i <= n; i++) if (lines[i] ~ /[^ ]/) last = lines[i]; gsub(/ /, "", last); if (last != "") print last }' \
  "$work/text" > "$work/numbers"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
[ "$pages" -gt 4 ] || fail "too few pages: $pages"
{ printf 'i\nii\n'; seq 1 $((pages - 2)); } > "$work/expected"
diff "$work/expected" "$work/numbers" >/dev/null || fail "the pages are not numbered: $(tr '\n' ' ' < "$work/numbers")"
pdffonts "$pdf" | grep -q 'iAWriterDuoS-Regular .* yes ' || fail "the chosen font is not embedded: $(pdffonts "$pdf")"

# Failures leave nothing, and an old file as it was.
printf 'an earlier export' > "$work/out/old.pdf"
mkdir "$work/empty"
if "$render" --book "$work/empty" --pdf "$work/out/old.pdf" 2>"$work/err"; then fail "a book without chapters printed"; fi
if "$render" --book "$book" --pdf "$work/missing/x.pdf" 2>"$work/err"; then fail "printed into a missing folder"; fi
grep -q "can't write in" "$work/err" || fail "no reason given: $(cat "$work/err")"
if env -u DISPLAY -u WAYLAND_DISPLAY "$render" --book "$book" --pdf "$work/out/old.pdf" 2>"$work/err"; then
  fail "printed without a display"
fi
grep -q "needs a display" "$work/err" || fail "no word of the display: $(cat "$work/err")"
[ "$(cat "$work/out/old.pdf")" = 'an earlier export' ] || fail "the old file was changed"
[ "$(ls -A "$work/out" | sort | tr '\n' '|')" = 'old.pdf|the böok.pdf|' ] || fail "files were left: $(ls -A "$work/out")"
grep -q 'href="file:///home/writer/letter.odt"' "$XDG_DATA_HOME/recently-used.xbel" ||
  fail "the user's recent files were lost: $(cat "$XDG_DATA_HOME/recently-used.xbel")"
echo PASS
