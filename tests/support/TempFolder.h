#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder final {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The absolute path of `relative` inside the folder.
    std::string operator/(std::string_view relative) const;
    // Writes a file, making the folders above it.
    std::string write(std::string_view relative, std::string_view contents = "") const;
    // Makes a folder and the folders above it.
    std::string makeFolder(std::string_view relative) const;

private:
    std::string path_;
};

// The whole content of a file ("" when it cannot be read).
std::string readFile(const std::string& path);

// Runs a program with arguments and standard input; collects what it prints and its exit status.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         std::string_view input = "");

} // namespace scrivlet::test
