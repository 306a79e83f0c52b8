/*
 * Holds one enchant broker and one dictionary requested from it. The constructor goes through a
 * list of language tags and keeps the first dictionary that loads, and the word methods then work
 * on that one. Without a dictionary words count as correct, suggestions are empty and additions
 * are dropped, so callers need no check of their own. Words go to enchant with their byte length,
 * since a string_view need not end in a null.
 */
#include "editor/EnchantSpellChecker.h"

#include <algorithm>
#include <cstdlib>

#include <enchant.h>

namespace scrivlet {
namespace {

ssize_t byteLength(std::string_view word) { return static_cast<ssize_t>(word.size()); }

// The underscore keeps out longer language codes: "en_GB" passes, "enm" does not.
bool isEnglish(std::string_view tag) { return tag == "en" || tag.starts_with("en_"); }

// The English dictionaries enchant has, in a stable order.
std::vector<std::string> englishDictionaries(EnchantBroker* broker) {
    std::vector<std::string> tags;
    // enchant takes a plain function pointer, so the lambda captures nothing and reaches the
    // vector through the data argument.
    enchant_broker_list_dicts(
        broker,
        [](const char* tag, const char*, const char*, const char*, void* data) {
            if (isEnglish(tag)) {
                static_cast<std::vector<std::string>*>(data)->emplace_back(tag);
            }
        },
        &tags);
    std::sort(tags.begin(), tags.end());
    return tags;
}

} // namespace

EnchantSpellChecker::EnchantSpellChecker(std::optional<std::string> preferred) : broker_(enchant_broker_init()) {
    if (!broker_) {
        return;
    }
    std::vector<std::string> candidates;
    if (preferred) {
        candidates.push_back(*preferred);
    }
    candidates.emplace_back("en_US");
    for (std::string& tag : englishDictionaries(broker_)) {
        candidates.push_back(std::move(tag));
    }
    // A tag may stand here twice, such as "en_US"; the loop ends at the first dictionary that
    // loads.
    for (const std::string& tag : candidates) {
        if (enchant_broker_dict_exists(broker_, tag.c_str())) {
            dict_ = enchant_broker_request_dict(broker_, tag.c_str());
        }
        if (dict_) {
            language_ = tag;
            // The app's own name is no misspelling (the welcome document's title holds it).
            enchant_dict_add_to_session(dict_, "scrivlet", -1);
            return;
        }
    }
}

EnchantSpellChecker::~EnchantSpellChecker() {
    // The dictionary belongs to the broker and has to be released before it.
    if (dict_) {
        enchant_broker_free_dict(broker_, dict_);
    }
    if (broker_) {
        enchant_broker_free(broker_);
    }
}

std::optional<std::string> EnchantSpellChecker::userLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable is passed over, but the first one with a value decides alone: LC_ALL=C
        // gives no language even when LANG names one.
        if (value && *value) {
            return localeLanguage(value);
        }
    }
    return std::nullopt;
}

std::optional<std::string> EnchantSpellChecker::localeLanguage(std::string_view locale) {
    // "C.UTF-8" is cut to "C" here and so gives no language below.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") {
        return std::nullopt;
    }
    return std::string(locale);
}

bool EnchantSpellChecker::isCorrect(std::string_view word) const {
    // enchant answers 0 for a known word, more for an unknown one and less on an error, which
    // must not mark the word.
    return !dict_ || word.empty() || enchant_dict_check(dict_, word.data(), byteLength(word)) <= 0;
}

std::vector<std::string> EnchantSpellChecker::suggestions(std::string_view word) const {
    std::vector<std::string> out;
    if (!dict_ || word.empty()) {
        return out;
    }
    size_t count = 0;
    char** list = enchant_dict_suggest(dict_, word.data(), byteLength(word), &count);
    if (list) {
        out.assign(list, list + count);
        // enchant allocated the list, so it goes back to enchant once the strings are copied.
        enchant_dict_free_string_list(dict_, list);
    }
    return out;
}

void EnchantSpellChecker::addToDictionary(std::string_view word) {
    if (dict_ && !word.empty()) {
        enchant_dict_add(dict_, word.data(), byteLength(word));
    }
}

void EnchantSpellChecker::ignore(std::string_view word) {
    if (dict_ && !word.empty()) {
        // Lasts for this session only; the personal word list stays unchanged.
        enchant_dict_add_to_session(dict_, word.data(), byteLength(word));
    }
}

} // namespace scrivlet
