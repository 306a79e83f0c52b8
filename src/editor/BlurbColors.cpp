#include "editor/BlurbColors.h"

#include <array>
#include <utility>

namespace scrivlet::Markua {

StyleColor colorForClass(std::string_view blurbClass) {
    // Keep in step with the blurb colours of the preview's style sheet.
    static constexpr std::array<std::pair<std::string_view, uint32_t>, 7> colors{{
        {"warning", 0xE8A13A},
        {"tip", 0x3FA66B},
        {"error", 0xD9534F},
        {"information", 0x3A8DDE},
        {"question", 0x8E6BD8},
        {"exercise", 0x8E6BD8},
        {"discussion", 0x2BA3A3},
    }};
    for (const auto& [name, rgb] : colors) {
        if (name == blurbClass) {
            return StyleColor::fixed(rgb);
        }
    }
    return StyleColor::of(ColorField::syntax);
}

} // namespace scrivlet::Markua
