#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

// A dictionary that tells whether a word is spelt correctly. Words are UTF-8, one word each
// (no spaces or punctuation around it). Main thread only.
class SpellChecker {
public:
    virtual ~SpellChecker() = default;
    // False when no dictionary could be loaded: then nothing is to be checked.
    virtual bool available() const = 0;
    // An unavailable checker finds every word correct.
    virtual bool isCorrect(std::string_view word) const = 0;
    // Replacements for a misspelt word, the likeliest first; possibly none.
    virtual std::vector<std::string> suggestions(std::string_view word) const = 0;
    // Adds the word to the user's personal word list, which outlives the program.
    virtual void addToDictionary(std::string_view word) = 0;
    // Accepts the word until the program ends.
    virtual void ignore(std::string_view word) = 0;
};

} // namespace scrivlet
