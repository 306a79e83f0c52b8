#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
// After fontconfig.h, which it builds on.
#include <fontconfig/fcfreetype.h>

#include "appearance/FontRegistration.h"
#include "settings/FontFamily.h"

namespace scrivlet {
namespace {

// What the font file itself declares, as fontconfig reads it.
struct Declared {
    std::string postScriptName;
    int weight = 0;
    int slant = 0;
    FcCharSet* charset = nullptr;
};

class FontFilesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { registerPackagedFonts(); }
    void TearDown() override {
        for (FcPattern* pattern : scanned_) {
            FcPatternDestroy(pattern);
        }
    }

    Declared scan(std::string_view file) {
        const std::string path = std::string(SCRIVLET_RESOURCES "/fonts/") + std::string(file) + ".ttf";
        int count = 0;
        FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
        if (!pattern) {
            ADD_FAILURE() << "cannot read " << path;
            return {};
        }
        scanned_.push_back(pattern);
        Declared declared;
        FcChar8* name = nullptr;
        FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &name);
        declared.postScriptName = name ? reinterpret_cast<const char*>(name) : "";
        FcPatternGetInteger(pattern, FC_WEIGHT, 0, &declared.weight);
        FcPatternGetInteger(pattern, FC_SLANT, 0, &declared.slant);
        FcPatternGetCharSet(pattern, FC_CHARSET, 0, &declared.charset);
        return declared;
    }

    // Every packaged file: the families' own and the stand-ins.
    static std::vector<BundledFontFile> packagedFiles() {
        std::vector<BundledFontFile> files = packagedFallbackFiles();
        for (FontFamily family : allFontFamilies) {
            for (const BundledFontFile& file : bundledFiles(family)) {
                files.push_back(file);
            }
        }
        return files;
    }

private:
    std::vector<FcPattern*> scanned_;
};

// The preview's @font-face rules and the editor's face lookup both rely on the table; a file whose
// own weight or style disagrees would be drawn regular where bold was meant, or the reverse.
TEST_F(FontFilesTest, everyPackagedFace_declaresAndRegistersTheWeightAndStyleOfItsRule) {
    const auto files = packagedFiles();
    ASSERT_EQ(files.size(), 20u);
    for (const BundledFontFile& file : files) {
        SCOPED_TRACE(std::string(file.file));
        const Declared declared = scan(file.file);
        EXPECT_EQ(declared.postScriptName, file.file);
        EXPECT_EQ(declared.weight, FcWeightFromOpenType(file.weight));
        EXPECT_EQ(declared.slant, file.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);

        const auto face = findFace(std::string(file.file));
        ASSERT_TRUE(face);
        EXPECT_EQ(face->bold, file.weight == 700);
        EXPECT_EQ(face->italic, file.italic);
    }
}

// The Latin-only web subsets left Greek and Cyrillic to fallback glyphs mid-line. The designers'
// files carry Cyrillic in every face and Greek in the upright faces of Quattro and Duo (their
// italics and Mono have none, and capital omega is drawn only as the ohm sign).
TEST_F(FontFilesTest, iAFamilies_coverCyrillicInEveryFaceAndGreekUpright) {
    const std::string cyrillic = "Съешь же ещё этих мягких французских булок, ЖЯЁЩ";
    const std::string greek = "Καλημέρα κόσμε, ΑΒΓΔΘΛΞΠΣΦΨ άέήίόύώ";
    auto missing = [](const Declared& declared, const std::string& sample) {
        std::string absent;
        const auto* text = reinterpret_cast<const FcChar8*>(sample.data());
        int left = static_cast<int>(sample.size());
        while (left > 0) {
            FcChar32 c = 0;
            const int length = FcUtf8ToUcs4(text, &c, left);
            if (length <= 0) {
                return std::string("(not UTF-8)");
            }
            if (!FcCharSetHasChar(declared.charset, c)) {
                absent.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
            }
            text += length;
            left -= length;
        }
        return absent;
    };
    for (FontFamily family : {FontFamily::quattro, FontFamily::duo, FontFamily::iaMono}) {
        for (const BundledFontFile& file : bundledFiles(family)) {
            SCOPED_TRACE(std::string(file.file));
            const Declared declared = scan(file.file);
            ASSERT_TRUE(declared.charset);
            EXPECT_EQ(missing(declared, cyrillic), "");
            if (family != FontFamily::iaMono && !file.italic) {
                EXPECT_EQ(missing(declared, greek), "");
            }
        }
    }
}

TEST_F(FontFilesTest, charterAndGeorgia_haveStandInsOfEveryWeightAndStyle) {
    for (FontFamily family : {FontFamily::charter, FontFamily::georgia}) {
        const auto names = fallbackPostScriptNames(family);
        ASSERT_TRUE(names);
        struct Expected {
            std::string_view name;
            bool bold;
            bool italic;
        };
        for (const Expected& expected : {Expected{names->regular, false, false}, Expected{names->bold, true, false},
                                         Expected{names->italic, false, true}, Expected{names->boldItalic, true, true}}) {
            SCOPED_TRACE(std::string(expected.name));
            const auto face = findFace(std::string(expected.name));
            ASSERT_TRUE(face) << "not installed";
            EXPECT_EQ(face->bold, expected.bold);
            EXPECT_EQ(face->italic, expected.italic);
        }
    }
    EXPECT_FALSE(fallbackPostScriptNames(FontFamily::quattro));
}

} // namespace
} // namespace scrivlet
