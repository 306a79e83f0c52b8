/*
 * Splits a chapter list into classified lines, lets entries be moved, added or removed, and joins
 * the lines again. parse records the byte order mark, the line end and whether the last line had
 * one, and serialize puts them back. Callers count among entries only, so the editing methods go
 * through lineOfEntry to find the real line, leaving comments, blanks and directives where they
 * are.
 */
#include "book/BookManifest.h"

#include <algorithm>

namespace scrivlet {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Returns a view into the caller's text, valid only as long as that text is. Line feeds are not in
// the set because parse has already split on them.
std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

BookManifest::Line classify(std::string text) {
    using Kind = BookManifest::LineKind;
    BookManifest::Line line;
    const std::string_view value = trimmed(text);
    // The order of the cases matters: the blank test comes first because front() and back() need a
    // character, and the matter directives come before the general brace test, which would match
    // them too.
    if (value.empty()) {
        line.kind = Kind::blank;
    } else if (value.starts_with("%%")) {
        line.kind = Kind::comment;
    } else if (auto matter = matterOfDirective(value)) {
        line.kind = Kind::directive;
        line.matter = *matter;
    } else if (value.front() == '{' && value.back() == '}') {
        // Another directive ({sample}, {class: …}): kept in its place, no chapter.
        line.kind = Kind::unknown;
    } else {
        line.kind = Kind::entry;
    }
    // `value` is a view into `text`, so it must be copied before `text` is moved away.
    line.value = std::string(value);
    line.text = std::move(text);
    return line;
}

} // namespace

// Matches the exact spelling, so "{ frontmatter }" with inner spaces gives none and is classified
// as unknown.
std::optional<Matter> matterOfDirective(std::string_view line) {
    if (line == "{frontmatter}") {
        return Matter::front;
    }
    if (line == "{mainmatter}") {
        return Matter::main;
    }
    if (line == "{backmatter}") {
        return Matter::back;
    }
    return std::nullopt;
}

std::optional<Matter> matterOfMarkerFile(std::string_view entry) {
    if (entry == "frontmatter.txt") {
        return Matter::front;
    }
    if (entry == "mainmatter.txt") {
        return Matter::main;
    }
    if (entry == "backmatter.txt") {
        return Matter::back;
    }
    return std::nullopt;
}

BookManifest BookManifest::parse(std::string_view text) {
    BookManifest manifest;
    if (text.starts_with(byteOrderMark)) {
        manifest.byteOrderMark_ = true;
        text.remove_prefix(byteOrderMark.size());
    }
    const size_t firstFeed = text.find('\n');
    // The test for a feed at 0 keeps the index from wrapping below zero. Without any feed the
    // default "\n" stays.
    if (firstFeed != std::string_view::npos && firstFeed > 0 && text[firstFeed - 1] == '\r') {
        manifest.lineEnd_ = "\r\n";
    }
    // Empty text counts as ended, so the first entry added to it is written with a line end.
    manifest.endsWithLineEnd_ = text.empty() || text.back() == '\n';
    size_t start = 0;
    // A final line end opens no extra blank line: "a\nb\n" gives two lines, and endsWithLineEnd_
    // alone remembers the last feed.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        manifest.lines_.push_back(classify(std::string(line)));
        start = end + 1;
    }
    return manifest;
}

std::string BookManifest::serialize() const {
    std::string out = byteOrderMark_ ? std::string(byteOrderMark) : std::string();
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].text;
        if (i + 1 < lines_.size() || endsWithLineEnd_) {
            out += lineEnd_;
        }
    }
    return out;
}

std::vector<std::string> BookManifest::entries() const {
    std::vector<std::string> out;
    for (const Line& line : lines_) {
        if (line.kind == LineKind::entry) {
            out.push_back(line.value);
        }
    }
    return out;
}

size_t BookManifest::entryCount() const {
    return static_cast<size_t>(
        std::count_if(lines_.begin(), lines_.end(), [](const Line& line) { return line.kind == LineKind::entry; }));
}

size_t BookManifest::lineOfEntry(size_t index) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::entry && index-- == 0) {
            return i;
        }
    }
    return lines_.size();
}

bool BookManifest::moveEntry(size_t from, size_t to) {
    const size_t count = entryCount();
    if (from >= count || to >= count) {
        return false;
    }
    if (from == to) {
        return true;
    }
    // The target line is looked up only after the erase, since removing a line shifts those below
    // it.
    const size_t fromLine = lineOfEntry(from);
    Line moved = std::move(lines_[fromLine]);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(fromLine));
    // Moving down it goes after the entry now at `to`; moving up, before it. Either way the
    // lines between keep their places.
    size_t at = 0;
    if (to > from) {
        at = lineOfEntry(to - 1) + 1;
    } else {
        at = lineOfEntry(to);
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
    return true;
}

void BookManifest::addEntry(const std::string& path, std::optional<size_t> at) {
    const size_t count = entryCount();
    Line line = classify(path);
    line.kind = LineKind::entry;
    if (at && *at < count) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lineOfEntry(*at)), std::move(line));
        return;
    }
    // Goes directly after the last entry, so comments or directives that follow it stay below the
    // new line. With no entries it goes to the end of the file.
    const size_t after = count == 0 ? lines_.size() : lineOfEntry(count - 1) + 1;
    // A file that ended without a line end gets one before the new last line.
    if (after == lines_.size()) {
        endsWithLineEnd_ = true;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after), std::move(line));
}

bool BookManifest::removeEntry(size_t index) {
    const size_t line = lineOfEntry(index);
    if (line >= lines_.size()) {
        return false;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
    return true;
}

} // namespace scrivlet
