#include <gtest/gtest.h>

#include <cmark-gfm.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "rendering/ExtensionCharacters.h"
#include "rendering/MarkdownRenderer.h"
#include "rendering/ParseArena.h"

namespace scrivlet {
namespace {

TEST(ParseArena, allocatesZeroedGrowsInPlaceOrByCopyAndIsReusedAfterRelease) {
    for (int round = 0; round < 2; ++round) {
        cmark_mem* memory = ParseArena::acquire();
        ASSERT_NE(memory, nullptr);
        // The thread's arena is taken until released: a second tree gets none.
        EXPECT_EQ(ParseArena::acquire(), nullptr);

        // The second round gets the pages the first one dirtied: they must come zeroed again.
        auto* small = static_cast<unsigned char*>(memory->calloc(3, 7));
        EXPECT_EQ(std::memcmp(small, std::string(21, '\0').data(), 21), 0);
        std::memset(small, 0xAB, 21);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % alignof(void*), 0U);

        // The last allocation grows where it is; its contents stay.
        auto* grown = static_cast<char*>(memory->realloc(small, 4000));
        EXPECT_EQ(grown, reinterpret_cast<char*>(small));
        EXPECT_EQ(static_cast<unsigned char>(grown[20]), 0xAB);

        // One that is no longer the last is copied.
        auto* other = static_cast<char*>(memory->calloc(1, 16));
        std::memset(other, 0xCD, 16);
        auto* moved = static_cast<char*>(memory->realloc(grown, 9000));
        EXPECT_NE(moved, grown);
        EXPECT_EQ(static_cast<unsigned char>(moved[0]), 0xAB);
        EXPECT_EQ(static_cast<unsigned char>(other[15]), 0xCD);

        // Larger than a block, and many small ones over several blocks.
        const size_t large = size_t{5} << 20;
        auto* big = static_cast<unsigned char*>(memory->calloc(1, large));
        EXPECT_EQ(big[0] | big[large / 2] | big[large - 1], 0);
        std::memset(big, 0xEF, large);
        std::vector<char*> many;
        for (int i = 0; i < 20000; ++i) {
            many.push_back(static_cast<char*>(memory->calloc(1, 200)));
            std::memset(many.back(), i % 256, 200);
        }
        for (int i = 0; i < 20000; i += 997) {
            EXPECT_EQ(static_cast<unsigned char>(many[static_cast<size_t>(i)][199]), i % 256);
        }
        EXPECT_EQ(memory->realloc(nullptr, 10) != nullptr, true);
        memory->free(big);
        ParseArena::release();
    }
}

// A thread that may not parse again for a while gives its blocks back, but never while a tree on
// them lives.
TEST(ParseArena, givesItsBlocksBackOnlyWhenNoTreeLivesOnThem) {
    std::thread([] {
        cmark_mem* memory = ParseArena::acquire();
        ASSERT_NE(memory, nullptr);
        memory->calloc(1, size_t{3} << 20);
        ParseArena::giveBack();
        EXPECT_GE(ParseArena::heldBytes(), size_t{3} << 20) << "a tree still lives on them";
        ParseArena::release();
        EXPECT_GE(ParseArena::heldBytes(), size_t{3} << 20) << "kept for the next parse";
        ParseArena::giveBack();
        EXPECT_EQ(ParseArena::heldBytes(), 0U);
        // And the next parse takes fresh blocks.
        memory = ParseArena::acquire();
        ASSERT_NE(memory, nullptr);
        EXPECT_NE(memory->calloc(1, 100), nullptr);
        EXPECT_GT(ParseArena::heldBytes(), 0U);
        ParseArena::release();
        ParseArena::giveBack();
    }).join();
}

// Documents that reach every place where cmark-gfm's extensions use their process-wide table of
// inline characters: strikethrough next to emphasis, in paragraphs and in table cells (whose rows
// are parsed while the document is fed), a table row without a pipe, a table in a quote, line
// ends of every kind; with autolinks, footnotes, smart punctuation and raw HTML around them.
std::vector<std::string> parallelFixture() {
    const std::string prose = "Some ~~struck~~ words, ~~*struck emphasis*~~ and *~~emphasised strike~~*, "
                              "a link <https://example.com/a_b> and \"quotes\" -- dashes...[^1]\n\n";
    const std::string table = "| Name | ~~Old~~ |\n|:--|--:|\n| a ~~b~~ | *c*~~d~~ |\nno pipe ~~row~~\n\n"
                              "> | quoted | ~~table~~ |\n> | --- | --- |\n> | x | ~~y~~ |\n\n";
    std::vector<std::string> documents;
    documents.push_back("# Strikes\n\n" + prose + "[^1]: A ~~struck~~ note.\n");
    std::string long_;
    for (int i = 0; i < 60; ++i) {
        long_ += i % 3 == 0 ? table : prose;
        long_ += "- item ~~" + std::to_string(i) + "~~ <span>raw</span>\n\n";
    }
    documents.push_back(long_ + "[^1]: The note, ~~struck~~.\n");
    documents.push_back(table + table);
    std::string crlf;
    for (char c : prose + table) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    documents.push_back(crlf);
    std::string plain;
    for (int i = 0; i < 200; ++i) {
        plain += "Plain ~~text~~ line " + std::to_string(i) + ".\n\n";
    }
    documents.push_back(plain);
    return documents;
}

TEST(CmarkTree, rendersOnSeveralThreadsAtOnceAsOnOne) {
    const std::vector<std::string> documents = parallelFixture();
    std::vector<std::string> serial;
    for (const std::string& document : documents) {
        serial.push_back(MarkdownRenderer::documentHTML(document, std::nullopt, true));
        ASSERT_NE(serial.back().find("<del>"), std::string::npos) << document;
    }
    const std::string inlineSerial = MarkdownRenderer::inlineHTML("a ~~b~~ *c*");
    // After a parse the characters stay in cmark-gfm's table, so the parses below do not take
    // turns: it is their overlap that is compared with the serial results.
    EXPECT_TRUE(ExtensionCharacters::kept());
    constexpr int threads = 4;
    constexpr int rounds = 40;
    std::vector<std::string> differences(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                for (size_t i = 0; i < documents.size(); ++i) {
                    // Each thread takes the documents in another order, so different kinds of
                    // parse overlap.
                    const size_t d = (i + static_cast<size_t>(t + round)) % documents.size();
                    if (MarkdownRenderer::documentHTML(documents[d], std::nullopt, true) != serial[d]) {
                        differences[static_cast<size_t>(t)] +=
                            "document " + std::to_string(d) + " in round " + std::to_string(round) + "\n";
                    }
                    if (MarkdownRenderer::inlineHTML("a ~~b~~ *c*") != inlineSerial) {
                        differences[static_cast<size_t>(t)] += "the inline snippet\n";
                    }
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (const std::string& difference : differences) {
        EXPECT_EQ(difference, "");
    }
}

} // namespace
} // namespace scrivlet
