/*
 * Builds the benchmarks' input text from fixed passages and a chapter counter, with no randomness,
 * so equal sizes give byte-identical text from run to run. One function assembles a manuscript in
 * memory; the other calls it once and writes that same text under a numbered heading into each
 * chapter file of a book. Neither keeps state between calls.
 */
#include "ManuscriptGenerator.h"

#include <fstream>

#include <string_view>

namespace scrivlet::bench {

namespace {

constexpr std::string_view prose[] = {
    "The lighthouse stood at the end of the spit, white against a sky the colour of pewter, and the keeper "
    "climbed its hundred and twelve steps every evening at dusk.",
    "She kept a *logbook* in which she wrote the weather, the ships and, on the back pages, the **things she "
    "would never say** to anyone -- not even to the gulls.",
    "\"It's only wind,\" her brother said... but it wasn't, and they both knew it, the way you know a word "
    "before you can spell it.",
    "The supply boat came on Tuesdays[^boat] with flour, lamp oil, letters and, once, a gramophone that "
    "played only ==one song== for the whole of that winter.",
    "See [the harbour chart](https://example.org/chart) and the notes in `logbook.txt` for the tides; "
    "the rest is ~~guesswork~~ memory.",
    "Nobody in the village remembered the first keeper's name [TODO: find it in the parish records], but "
    "everybody remembered his dog.",
};

} // namespace

std::string generateManuscript(size_t bytes) {
    std::string out;
    // The size is tested only between chapters, so the text overshoots by up to one chapter and
    // the closing note; the extra 4096 bytes hold both without a reallocation.
    out.reserve(bytes + 4096);
    int chapter = 0;
    while (out.size() < bytes) {
        ++chapter;
        const std::string n = std::to_string(chapter);
        // Chapters 1, 6, 11 and so on get the attribute line, which must directly precede the
        // heading.
        if (chapter % 5 == 1) {
            out += "{sample: true}\n";
        }
        out += "# Chapter " + n + ": The Long Night\n\n";
        for (int i = 0; i < 6; ++i) {
            // Chapter 1 starts with passages 1 and 2, then 2 and 3; six rounds use each passage
            // twice, and the next chapter starts one further on.
            out += prose[(chapter + i) % 6];
            out += '\n';
            out += prose[(chapter + i + 1) % 6];
            out += "\n\n";
        }
        out += "A> An aside about the lamp, which burned paraffin\nA> and had to be trimmed twice a night.\n\n";
        out += "W> Never leave the lamp room with the door open.\n\n";
        out += "{aside}\nThe keeper's log for chapter " + n + " is missing three pages.\n{/aside}\n\n";
        out += "## Supplies\n\n- flour\n- lamp oil\n- letters\n  - from the mainland\n\n";
        out += "- [x] trim the wick\n- [ ] paint the gallery rail [TK]\n\n";
        out += "| Day | Wind | Ships |\n|:----|:----:|------:|\n| Mon | NW 5 | 3 |\n| Tue | W 7 | 0 |\n\n";
        out += "```python\nfor night in range(365):\n    light(lamp)\n```\n\n";
        out += "{width: 60%, caption: \"The tower in 1890\"}\n![The tower](images/tower-" + n + ".png)\n\n";
        // The chapter number keeps this note's label unique within the manuscript.
        out += "1. Wake\n2. Climb\n3. Light the lamp[^lamp" + n + "]\n\n";
        out += "> Quoted from the keeper's wife: [NOTE: check the spelling of her name]\n\n";
        out += "[^lamp" + n + "]: The lamp was a fourth-order Fresnel lens.\n\n";
        out += "{pagebreak}\n\n";
    }
    // Every chapter refers to this one note, so it is defined once, after the loop; zero bytes
    // yield this line alone.
    out += "[^boat]: The boat was called *Marguerite*.\n";
    return out;
}

bool writeBook(const std::filesystem::path& folder, size_t chapters, size_t kilobytes) {
    // A failure here is not examined; it surfaces when the streams below cannot open.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // `chapters` must not be zero. 3072 KB over 60 chapters asks for 52428 bytes each.
    const std::string chapter = generateManuscript((kilobytes << 10) / chapters);
    std::ofstream book(folder / "Book.txt", std::ios::binary);
    for (size_t i = 1; i <= chapters; ++i) {
        const std::string name = "chapter-" + std::to_string(i) + ".md";
        book << name << '\n';
        std::ofstream out(folder / name, std::ios::binary);
        out << "# Chapter " << i << "\n\n" << chapter;
        if (!out) {
            // Files already written stay in the folder.
            return false;
        }
    }
    // Closing flushes the buffered list, so the result below includes a failed last write.
    book.close();
    return static_cast<bool>(book);
}

} // namespace scrivlet::bench
