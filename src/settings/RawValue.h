#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace scrivlet {

// The case of an enumeration whose raw value (its persisted string, `rawValue(case)`) is `raw`;
// none for any other string.
template <typename Enum, size_t N>
std::optional<Enum> fromRawValue(const std::array<Enum, N>& allCases, std::string_view raw) {
    for (Enum value : allCases) {
        if (rawValue(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace scrivlet
