#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/SpellChecker.h"

// enchant's handles, named as its header names them.
struct str_enchant_broker;
struct str_enchant_dict;

namespace scrivlet {

// The desktop's spelling dictionaries through enchant. The personal word list is enchant's own,
// per user and per language, under the user's configuration folder
// ($XDG_CONFIG_HOME/enchant/<language>.dic), so other programs using enchant share it.
class EnchantSpellChecker final : public SpellChecker {
public:
    // Loads the dictionary for `preferred` ("de_DE"), else the one for "en_US", else any English
    // one; with none of them the checker is unavailable. Loading reads the dictionary from disk.
    explicit EnchantSpellChecker(std::optional<std::string> preferred = userLanguage());
    ~EnchantSpellChecker() override;
    EnchantSpellChecker(const EnchantSpellChecker&) = delete;
    EnchantSpellChecker& operator=(const EnchantSpellChecker&) = delete;

    // The language of the user's messages: the first of LC_ALL, LC_MESSAGES and LANG that is set.
    static std::optional<std::string> userLanguage();
    // A locale name without its code set and modifier ("de_DE.UTF-8@euro" → "de_DE"); nothing for
    // the "C" and "POSIX" locales and for an empty name.
    static std::optional<std::string> localeLanguage(std::string_view locale);

    // The loaded dictionary's language tag; empty when unavailable.
    const std::string& language() const { return language_; }

    bool available() const override { return dict_ != nullptr; }
    bool isCorrect(std::string_view word) const override;
    std::vector<std::string> suggestions(std::string_view word) const override;
    void addToDictionary(std::string_view word) override;
    void ignore(std::string_view word) override;

private:
    str_enchant_broker* broker_ = nullptr;
    str_enchant_dict* dict_ = nullptr;
    std::string language_;
};

} // namespace scrivlet
