#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

// Where a chapter stands in the book.
enum class Matter { front, main, back };

// The lines of a Book.txt (or of a Sample.txt, which lists a subset in the same form): one entry a
// line, a path relative to the file's folder; "%%" starts a comment; "{frontmatter}",
// "{mainmatter}" and "{backmatter}" alone on a line mark where that matter starts. Every line is
// kept as written, so the writer's reorder, add and remove commands change nothing but the lines
// they move, and the file's byte order mark and line ends stay as they were.
class BookManifest final {
public:
    enum class LineKind { blank, comment, directive, entry, unknown };
    struct Line {
        // As written, without its line end.
        std::string text;
        LineKind kind = LineKind::blank;
        // The entry's path or the directive's matter, trimmed.
        std::string value;
        Matter matter = Matter::main;
    };

    static BookManifest parse(std::string_view text);
    std::string serialize() const;

    const std::vector<Line>& lines() const { return lines_; }
    // The entries' paths in order, as written.
    std::vector<std::string> entries() const;

    // Moves entry `from` so that it becomes entry `to` (both counted among the entries); false
    // when either is out of range.
    bool moveEntry(size_t from, size_t to);
    // Adds `path` as entry `at` (among the entries), or after the last entry when `at` is none or
    // past the end.
    void addEntry(const std::string& path, std::optional<size_t> at = std::nullopt);
    // False when `index` is out of range.
    bool removeEntry(size_t index);

private:
    size_t lineOfEntry(size_t index) const;
    size_t entryCount() const;

    std::vector<Line> lines_;
    bool byteOrderMark_ = false;
    std::string lineEnd_ = "\n";
    bool endsWithLineEnd_ = true;
};

// The matter a directive line stands for ("{backmatter}"), and the matter a missing matter file
// ("backmatter.txt") marks.
std::optional<Matter> matterOfDirective(std::string_view trimmedLine);
std::optional<Matter> matterOfMarkerFile(std::string_view entry);

} // namespace scrivlet
