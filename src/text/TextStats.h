#pragma once

#include <cstdint>
#include <string_view>

namespace scrivlet {

// Counts of a document's text for the status bar.
struct TextStats {
    // Reading speed behind `readingMinutes`.
    static constexpr int64_t wordsPerMinute = 230;

    // Linear in the text's length; about 10 ms for a megabyte, so never run per keystroke.
    static TextStats of(std::string_view text);
    // The words alone, as `words` counts them: for lists of many files, where the notes are not
    // shown.
    static int64_t wordsIn(std::string_view text);

    // Maximal runs of letters, marks and digits of any script, with the apostrophes ' and ’
    // inside words: "don't" is one word, "e-mail" and "3.14" are two.
    int64_t words = 0;
    // Writer's notes such as "[TODO: …]" left in the text.
    int64_t notes = 0;

    // Minutes at `wordsPerMinute`, rounded half away from zero, never less than one.
    int64_t readingMinutes() const;
    bool operator==(const TextStats&) const = default;
};

} // namespace scrivlet
