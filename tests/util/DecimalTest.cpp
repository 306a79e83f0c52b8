#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "util/Decimal.h"
#include "util/GroupedCount.h"

namespace scrivlet {
namespace {

// Numbers handed to the page keep their point under a locale that writes a comma (when the
// machine has such a locale; the format is checked either way).
TEST(Decimal, fixedDecimal_writesAPointWithoutExponentInAnyLocale) {
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const std::pair<double, const char*> cases[] = {{12.5, "12.5"},       {0, "0.0"},   {1e9, "1000000000.0"},
                                                    {1e8, "100000000.0"}, {0.7, "0.7"}, {-3, "-3.0"}};
    for (auto [value, text] : cases) {
        EXPECT_EQ(util::fixedDecimal(value), text);
    }
    EXPECT_EQ(util::fixedDecimal(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(util::fixedDecimal(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(util::shortestDecimal(17.5), "17.5");
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(GroupedCount, groupsDigitsTheLocaleWay) {
    EXPECT_EQ(util::groupedCount(12345, "en_US"), "12,345");
    EXPECT_EQ(util::groupedCount(12345, "de_DE"), "12.345");
    EXPECT_EQ(util::groupedCount(999, "en_US"), "999");
}

} // namespace
} // namespace scrivlet
