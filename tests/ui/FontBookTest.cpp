#include <gtest/gtest.h>

#include "appearance/FontBook.h"
#include "appearance/FontRegistration.h"

namespace scrivlet {
namespace {

class FontBookTest : public testing::Test {
protected:
    static void SetUpTestSuite() { registerPackagedFonts(); }
    FontBook book;
};

TEST_F(FontBookTest, packagedFaces_areRegisteredAndUsedAsShipped) {
    ASSERT_TRUE(hasFace("iAWriterQuattroS-Italic"));
    ASSERT_TRUE(hasFace("Lato-BoldItalic"));
    const auto italic = book.font(16, false, true, false);
    EXPECT_EQ(italic.get_family(), "iA Writer Quattro S");
    EXPECT_EQ(italic.get_style(), Pango::Style::ITALIC);
    EXPECT_EQ(italic.get_size(), 16 * PANGO_SCALE);

    book.setFamily(FontFamily::duo);
    // No package ships Duo: the system font stands in, slanted when italic.
    if (!hasFace("iAWriterDuoS-Regular")) {
        const auto duo = book.font(14, true, true, false);
        EXPECT_EQ(duo.get_family(), FontBook::systemFamily);
        EXPECT_EQ(duo.get_weight(), Pango::Weight::BOLD);
        EXPECT_EQ(duo.get_style(), Pango::Style::ITALIC);
    }
}

TEST_F(FontBookTest, systemFamilies) {
    book.setFamily(FontFamily::sans);
    EXPECT_EQ(book.font(16, true, false, false).get_weight(), Pango::Weight::SEMIBOLD);
    book.setFamily(FontFamily::lato);
    const auto mono = book.font(16, true, false, true);
    EXPECT_EQ(mono.get_family(), FontBook::monospaceFamily);
    EXPECT_EQ(mono.get_weight(), Pango::Weight::BOLD);
    book.setFamily(FontFamily::charter);
    if (!hasFace("Charter-Roman")) {
        EXPECT_EQ(book.font(16, false, true, false).get_family(), FontBook::systemFamily);
        EXPECT_EQ(book.font(16, false, true, false).get_style(), Pango::Style::ITALIC);
    }
}

TEST_F(FontBookTest, cache_survivesTheSameFamilyOnly) {
    book.font(16, false, false, false);
    book.font(16, false, false, false);
    book.font(18, false, false, false);
    EXPECT_EQ(book.cachedCount(), 2u);
    book.setFamily(FontFamily::quattro);
    EXPECT_EQ(book.cachedCount(), 2u);
    book.setFamily(FontFamily::lato);
    EXPECT_EQ(book.cachedCount(), 0u);
}

TEST_F(FontBookTest, adding_keepsMonospaceAndAddsTraits) {
    book.setFamily(FontFamily::lato);
    const auto italic = book.font(16, false, true, false);
    const auto boldItalic = book.adding(FontBook::boldTrait, italic);
    EXPECT_EQ(boldItalic.get_family(), "Lato");
    EXPECT_EQ(boldItalic.get_weight(), Pango::Weight::BOLD);
    EXPECT_EQ(boldItalic.get_style(), Pango::Style::ITALIC);
    const auto mono = book.font(16, false, false, true);
    EXPECT_EQ(book.adding(FontBook::italicTrait, mono).get_family(), FontBook::monospaceFamily);
}

} // namespace
} // namespace scrivlet
