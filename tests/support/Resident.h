#pragma once

#include <fstream>

#include <unistd.h>

namespace scrivlet::test {

// This process's resident memory, in MiB.
inline long residentMB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
}

} // namespace scrivlet::test
