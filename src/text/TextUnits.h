#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Conversions between the editor's UTF-16 units and the UTF-8 the text system takes. Ill-formed
// input converts to U+FFFD.
namespace scrivlet::TextUnits {

std::string toUtf8(std::u16string_view units);
std::u16string fromUtf8(std::string_view utf8);

// The UTF-16 offsets of byte offsets into one UTF-8 text (such as a regular expression's matches).
// Ascending offsets walk the text once; an offset before the last one starts again from the front.
class OffsetCounter final {
public:
    explicit OffsetCounter(std::string_view utf8) : utf8_(utf8) {}
    int64_t at(size_t byteOffset);

private:
    std::string_view utf8_;
    size_t byte_ = 0;
    int64_t units_ = 0;
};

} // namespace scrivlet::TextUnits
