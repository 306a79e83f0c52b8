// Writes a generated book for the book benchmarks: a manuscript folder with a Book.txt listing
// CHAPTERS chapters of the generated manuscript's mix, KB kilobytes in all:
//   build/bin/generate_book CHAPTERS KB DIR

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ManuscriptGenerator.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: generate_book CHAPTERS KB DIR\n");
        return 2;
    }
    const size_t chapters = std::strtoul(argv[1], nullptr, 10);
    const size_t kilobytes = std::strtoul(argv[2], nullptr, 10);
    if (chapters == 0) {
        std::fprintf(stderr, "generate_book: a book has at least one chapter\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[3]) / "manuscript";
    if (!scrivlet::bench::writeBook(folder, chapters, kilobytes)) {
        std::fprintf(stderr, "generate_book: can't write the book in %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
