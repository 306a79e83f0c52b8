/*
 * Tests the choice of a renderer. chooseRenderer weighs the user's choice, whether there is a
 * render node and the name of the OpenGL renderer, and returns "cairo" or nothing; hasRenderNode
 * finds the second of these by looking into a folder.
 */
#include <gtest/gtest.h>

#include "app/RendererChoice.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

TEST(RendererChoice, chooseRenderer_cairoOnlyForSoftwareOpenGLUnlessTheUserChose) {
    using Name = std::optional<std::string_view>;
    // A renderer named by the user wins even without a render node or with llvmpipe. The Radeon
    // row has LLVM in its name but is real hardware, so a match on LLVM alone would be wrong.
    const struct {
        Name userChoice;
        bool renderNode;
        Name glRenderer;
        std::optional<std::string> expected;
    } cases[] = {
        {std::nullopt, false, std::nullopt, "cairo"},
        {std::nullopt, true, std::nullopt, std::nullopt},
        {"", false, std::nullopt, "cairo"},
        {"gl", false, std::nullopt, std::nullopt},
        {"ngl", true, "llvmpipe (LLVM 15.0.6, 256 bits)", std::nullopt},
        {std::nullopt, true, "llvmpipe (LLVM 15.0.6, 256 bits)", "cairo"},
        {std::nullopt, true, "softpipe", "cairo"},
        {std::nullopt, true, "Software Rasterizer", "cairo"},
        {std::nullopt, true, "Mesa SWRAST", "cairo"},
        {std::nullopt, true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", std::nullopt},
        {std::nullopt, true, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseRenderer(c.userChoice, c.renderNode, c.glRenderer), c.expected)
            << c.userChoice.value_or("(unset)") << " / " << c.renderNode << " / " << c.glRenderer.value_or("(unknown)");
    }
}

TEST(RendererChoice, hasRenderNode_looksForARenderDevice) {
    test::TempFolder folder;
    EXPECT_FALSE(hasRenderNode(folder / "missing"));
    // A card device alone is not enough; only the renderD entry makes the answer true.
    folder.write("dri/card0");
    EXPECT_FALSE(hasRenderNode(folder / "dri"));
    folder.write("dri/renderD128");
    EXPECT_TRUE(hasRenderNode(folder / "dri"));
}

} // namespace
} // namespace scrivlet
