// Writes the benchmarks' generated manuscript to a file, for scripts that drive the real app:
//   build/bin/generate_manuscript KB PATH

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ManuscriptGenerator.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_manuscript KB PATH\n");
        return 2;
    }
    const size_t kilobytes = std::strtoul(argv[1], nullptr, 10);
    std::ofstream out(argv[2], std::ios::binary);
    out << scrivlet::bench::generateManuscript(kilobytes << 10);
    out.close();
    if (!out) {
        std::fprintf(stderr, "generate_manuscript: can't write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
