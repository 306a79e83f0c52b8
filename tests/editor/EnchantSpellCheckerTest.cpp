/*
 * Runs the spell checker against the Enchant dictionaries installed on the machine. The locale
 * parsing is tested without a dictionary; the fixture's tests each get a fresh en_US checker and
 * are skipped when none is available. Words added to the dictionary go to a list on disk that
 * later checkers read, while ignored words stay with one checker.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "editor/EnchantSpellChecker.h"

namespace scrivlet {
namespace {

// The tests run with HOME and XDG_CONFIG_HOME in a private temporary folder (see TestMain.cpp).
class EnchantSpellCheckerTest : public testing::Test {
protected:
    // A skip in SetUp() keeps the test body from running, so the tests below may rely on a working
    // checker.
    void SetUp() override {
        if (!checker.available()) {
            GTEST_SKIP() << "no English dictionary is installed";
        }
    }
    EnchantSpellChecker checker{"en_US"};
};

// Uses a suite name other than the fixture's, since GoogleTest does not allow TEST and TEST_F to
// share one.
TEST(EnchantSpellChecker, localeLanguage_dropsCodeSetAndModifier) {
    const struct {
        const char* locale;
        std::optional<std::string> language;
    } cases[] = {
        {"de_DE.UTF-8", "de_DE"}, {"fr_CA@euro", "fr_CA"},   {"pt_BR.UTF-8@latin", "pt_BR"}, {"en", "en"},
        {"C", std::nullopt},      {"C.UTF-8", std::nullopt}, {"POSIX", std::nullopt},        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnchantSpellChecker::localeLanguage(c.locale), c.language) << c.locale;
    }
}

TEST_F(EnchantSpellCheckerTest, isCorrect_knowsEnglishWordsInUtf8) {
    EXPECT_EQ(checker.language(), "en_US");
    for (const char* word : {"hello", "Hello", "don't", "don\u2019t", "I"}) {
        EXPECT_TRUE(checker.isCorrect(word)) << word;
    }
    for (const char* word : {"recieve", "teh", "Größe"}) {
        EXPECT_FALSE(checker.isCorrect(word)) << word;
    }
}

TEST_F(EnchantSpellCheckerTest, suggestions_containTheCorrection) {
    const std::vector<std::string> offered = checker.suggestions("recieve");
    EXPECT_NE(std::find(offered.begin(), offered.end(), "receive"), offered.end());
}

TEST_F(EnchantSpellCheckerTest, missingLanguage_fallsBackToEnglish) {
    EXPECT_EQ(EnchantSpellChecker("xx_YY").language(), "en_US");
}

TEST_F(EnchantSpellCheckerTest, appName_isNoMisspelling) {
    EXPECT_TRUE(checker.isCorrect("scrivlet"));
    EXPECT_FALSE(checker.isCorrect("scrivlett"));
}

TEST_F(EnchantSpellCheckerTest, ignore_lastsForThisCheckerOnly) {
    checker.ignore("zorblaxian");
    EXPECT_TRUE(checker.isCorrect("zorblaxian"));
    // The second checker is made while the first still holds the ignored word, so nothing may pass
    // between them.
    EXPECT_FALSE(EnchantSpellChecker("en_US").isCorrect("zorblaxian"));
}

TEST_F(EnchantSpellCheckerTest, addToDictionary_persistsInTheUsersWordList) {
    checker.addToDictionary("Scrivletish");
    EXPECT_TRUE(checker.isCorrect("Scrivletish"));
    // A new checker finds the word through the stored list. The word stays there for later tests,
    // so none may expect it to be wrong.
    EXPECT_TRUE(EnchantSpellChecker("en_US").isCorrect("Scrivletish"));
    // XDG_CONFIG_HOME has to be set, as a path cannot be built from the null that getenv() returns
    // otherwise. The list is named after the language.
    const std::filesystem::path list = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "enchant" / "en_US.dic";
    EXPECT_TRUE(std::filesystem::exists(list));
}

} // namespace
} // namespace scrivlet
