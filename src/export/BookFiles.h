#pragma once

#include <optional>
#include <string>
#include <variant>

// What the book's exports share: where a chapter's picture is, and writing a file so that a
// failed export never leaves a broken file or replaces a good one.
namespace scrivlet::BookFiles {

struct LeftOut {
    // The warning, naming the chapter's entry and the picture.
    std::string warning;
};

// The real path of the picture `source` names (a file URL, as the render core addresses every
// picture it found) when it lies inside `folder` (a real path); else why it is left out.
std::variant<std::string, LeftOut> locatePicture(const std::string& source, const std::string& folder,
                                                 const std::string& entry);

// A temporary file beside `destination`, renamed over it by `commit`; removed if never committed.
class Replacement final {
public:
    // None with `error` set when the destination's folder does not take a new file.
    static std::optional<Replacement> begin(const std::string& destination, std::string& error);
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&& other) noexcept;
    ~Replacement();

    const std::string& temporary() const { return temporary_; }
    // Why the destination could not be replaced; none once it holds the new file.
    std::optional<std::string> commit();

private:
    Replacement(std::string destination, std::string temporary);

    std::string destination_;
    std::string temporary_;
};

} // namespace scrivlet::BookFiles
