#pragma once

#include <optional>
#include <string>

// An SVG picture made safe to carry in a book.
namespace scrivlet::SvgPicture {

// The picture without anything that runs or loads: no script or foreign content, no event
// attributes, no references outside the picture itself, no style sheet that fetches. None when
// it is no well-formed SVG document, or declares entities of its own.
std::optional<std::string> sanitized(const std::string& svg);

} // namespace scrivlet::SvgPicture
