// Writes a generated book for the book benchmarks: a manuscript folder with a Book.txt listing
// CHAPTERS chapters of the generated manuscript's mix, KB kilobytes in all:
//   build/bin/generate_book CHAPTERS KB DIR

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    std::filesystem::create_directories(folder);
    const std::string chapter = scrivlet::bench::generateManuscript((kilobytes << 10) / chapters);
    std::ofstream book(folder / "Book.txt", std::ios::binary);
    for (size_t i = 1; i <= chapters; ++i) {
        const std::string name = "chapter-" + std::to_string(i) + ".md";
        book << name << '\n';
        std::ofstream out(folder / name, std::ios::binary);
        out << "# Chapter " << i << "\n\n" << chapter;
        if (!out) {
            std::fprintf(stderr, "generate_book: can't write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return book ? 0 : 1;
}
