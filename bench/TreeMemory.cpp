// The resident memory of a process and every process it started, three ways:
//   build/bin/tree_memory PID
// - the sum of each process's resident set (a library page mapped by three of them counts three
//   times);
// - the sum of each process's proportional set (a page shared by n processes counts 1/n in each);
// - the distinct physical pages resident in any of them, each counted once: what the tree holds
//   in memory. Reading page frame numbers takes root; without it this line is left out.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The process and its descendants, found through the children of each of its threads.
std::vector<int> processTree(int pid) {
    std::vector<int> tree{pid};
    for (size_t i = 0; i < tree.size(); ++i) {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(tree[i]) + "/task", error)) {
            std::ifstream children(task.path() / "children");
            for (int child; children >> child;) {
                tree.push_back(child);
            }
        }
    }
    return tree;
}

// A field of /proc/PID/smaps_rollup in kB.
long rollup(int pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(field + ":")) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return 0;
}

// Adds the page frame numbers of `pid`'s resident pages; false when they cannot be read.
bool addFrames(int pid, std::unordered_set<uint64_t>& frames) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    const int pagemap = open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY);
    if (pagemap < 0) {
        return false;
    }
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    bool readable = true;
    std::vector<uint64_t> entries;
    for (std::string line; std::getline(maps, line);) {
        uint64_t start = 0;
        uint64_t end = 0;
        char dash = 0;
        std::istringstream(line) >> std::hex >> start >> dash >> end;
        entries.resize((end - start) / pageSize);
        const ssize_t bytes = pread(pagemap, entries.data(), entries.size() * sizeof(uint64_t),
                                    static_cast<off_t>(start / pageSize * sizeof(uint64_t)));
        for (ssize_t i = 0; i < bytes / static_cast<ssize_t>(sizeof(uint64_t)); ++i) {
            const uint64_t entry = entries[i];
            if (!(entry >> 63)) {
                continue; // not resident (or swapped out)
            }
            const uint64_t frame = entry & ((1ULL << 55) - 1);
            if (frame == 0) {
                readable = false; // frame numbers are hidden from unprivileged readers
            }
            frames.insert(frame);
        }
    }
    close(pagemap);
    return readable;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tree_memory PID\n");
        return 2;
    }
    const std::vector<int> tree = processTree(std::atoi(argv[1]));
    long rss = 0;
    long pss = 0;
    std::unordered_set<uint64_t> frames;
    bool distinct = true;
    for (int pid : tree) {
        rss += rollup(pid, "Rss");
        pss += rollup(pid, "Pss");
        distinct = addFrames(pid, frames) && distinct;
    }
    std::printf("processes %zu; resident sets summed %ld MB; proportional sets summed %ld MB", tree.size(), rss / 1024,
                pss / 1024);
    if (distinct) {
        std::printf("; distinct resident pages %ld MB",
                    static_cast<long>(frames.size() * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) >> 20));
    }
    std::printf("\n");
    return 0;
}
