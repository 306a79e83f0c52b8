#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "preview/LocalFileSchemeHandler.h"
#include "rendering/ImageCache.h"
#include "settings/Resources.h"
#include "support/TempFolder.h"
#include "util/LocalAddress.h"
#include "util/Paths.h"

namespace scrivlet {
namespace {

using namespace std::string_literals;
using test::TempFolder;

const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;

// The rules of what is served are PageMedia's (tested there); these tests check that the
// scheme applies them to the path of an address.
class Serving : public testing::Test {
protected:
    std::optional<LocalFileSchemeHandler::Response> serve(const std::string& relative) const {
        return LocalFileSchemeHandler::serve(LocalAddress::url(folder / relative), {folder / "book"});
    }
    TempFolder folder;
};

TEST_F(Serving, serve_givesMediaFilesInsideTheFolderWithTheirType) {
    folder.write("book/my pics/a b.png", png);
    const auto response = serve("book/my pics/a b.png");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->bytes, png);
    EXPECT_EQ(response->mimeType, "image/png");
    EXPECT_TRUE(LocalFileSchemeHandler::serve(
        "mdlocal://elsewhere" + util::percentEncodePath(folder / "book/my pics/a b.png"), {folder / "book"}))
        << "any host";
    EXPECT_FALSE(LocalFileSchemeHandler::serve("file://" + (folder / "book/my pics/a b.png"), {folder / "book"}));
}

TEST_F(Serving, serve_refusesKeysUnderPictureNamesAndLinksOutOfTheFolder) {
    folder.write("book/id_rsa.png", "-----BEGIN RSA PRIVATE KEY-----\n");
    folder.write("outside/real.png", png);
    ASSERT_EQ(::symlink((folder / "outside/real.png").c_str(), (folder / "book/link.png").c_str()), 0);
    ASSERT_EQ(::symlink("/etc/passwd", (folder / "book/passwd.png").c_str()), 0);
    for (const char* name :
         {"book/id_rsa.png", "book/link.png", "book/passwd.png", "outside/real.png", "book/../outside/real.png"}) {
        EXPECT_FALSE(serve(name)) << name;
    }
}

TEST(LocalFileSchemeHandler, servedFolders_areTheWorkspaceRootAndThePackagedFonts) {
    TempFolder root;
    ImageCache::setLookup({root.path(), {}});
    const auto folders = LocalFileSchemeHandler::servedFolders();
    ImageCache::setLookup({});
    ASSERT_TRUE(fontsDirectory());
    EXPECT_EQ(folders, (std::vector<std::string>{root.path(), *fontsDirectory()}));
    int fonts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*fontsDirectory())) {
        if (entry.path().extension() == ".ttf") {
            ++fonts;
            const auto response = LocalFileSchemeHandler::serve(LocalAddress::url(entry.path().string()), folders);
            ASSERT_TRUE(response) << entry.path();
            EXPECT_EQ(response->mimeType, "font/ttf");
        }
    }
    EXPECT_GT(fonts, 0);
}

} // namespace
} // namespace scrivlet
