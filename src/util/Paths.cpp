/*
 * Works on paths as byte strings: joining, splitting and cleaning them up is done on the text
 * alone, while checks for existence, link resolution and the home and working folders ask the
 * system. `absolutePath` joins a relative path to the working folder and leaves the clean-up to
 * `standardizedPath`. Percent-encoding takes any bytes, but decoding insists on UTF-8. A lookup
 * that fails gives an empty optional, false or a fallback folder.
 */
#include "util/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <glib.h>

#include "util/UnicodeText.h"

namespace scrivlet::util {

std::string standardizedPath(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    const bool absolute = path.front() == '/';
    const bool trailingSlash = path.size() > 1 && path.back() == '/';
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        const std::string_view part = path.substr(start, slash - start);
        if (part == "..") {
            // ".." removes the part before it. Above the root it is dropped, while a relative path
            // keeps it because its base is unknown: "/../a" gives "/a", and "a/../../b" gives
            // "../b".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out.push_back('/');
        }
        out.append(parts[i]);
    }
    if (trailingSlash && !parts.empty()) {
        out.push_back('/');
    }
    // A relative path whose parts cancel out, such as "a/..", becomes "." so that it still names a
    // folder; only empty input gives an empty result.
    return out.empty() ? "." : out;
}

std::string appendPath(std::string_view folder, std::string_view relative) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') {
        out.push_back('/');
    }
    while (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    out.append(relative);
    return out;
}

std::string parentPath(std::string_view path) {
    // Trailing slashes go first, but never the last remaining character, so "/a/b/" has the parent
    // "/a" and "/" is its own parent.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const size_t slash = path.rfind('/');
    // The root is returned whole, as the text after its only slash would be empty. The result is a
    // view into the caller's bytes and must not outlive them.
    return slash == std::string_view::npos || path == "/" ? path : path.substr(slash + 1);
}

std::string displayText(std::string_view path) {
    gchar* shown = g_filename_display_name(std::string(path).c_str());
    std::string out = shown;
    g_free(shown);
    return out;
}

std::string displayName(std::string_view path) { return displayText(lastComponent(path)); }

std::string percentEncodePath(std::string_view path) {
    static constexpr std::string_view allowed = "!$&'()*+,-./:;=@_~";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        // Made unsigned so that bytes from 0x80 up give valid indexes into `hex`: 0xE9 becomes
        // "%E9".
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            allowed.find(ch) != std::string_view::npos) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Two digits must follow the sign: in "a%4" it stands at 1, and 1 + 2 reaches the size of
        // 3, so the whole text is refused.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Checked on the decoded whole, since one character may be spread over several escapes, as in
    // "%C3%A9".
    if (!isValidUtf8(out)) {
        return std::nullopt;
    }
    return out;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> realPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result itself, so it has to be freed here.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        return std::nullopt;
    }
    std::string out = resolved;
    std::free(resolved);
    return out;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string absolutePath(std::string_view path) {
    if (path.starts_with("/")) {
        return standardizedPath(path);
    }
    char* cwd = ::getcwd(nullptr, 0);
    // When the working folder cannot be had, the path is taken from the root; free accepts the
    // null pointer.
    std::string joined = appendPath(cwd ? cwd : "/", path);
    std::free(cwd);
    return standardizedPath(joined);
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

std::optional<std::string> expandTilde(std::string_view path) {
    if (path.empty() || path.front() != '~') {
        return std::string(path);
    }
    const size_t slash = path.find('/');
    // In "~ann/x" the slash is at 4, so `user` is the 3 characters "ann" and `rest` is "/x", slash
    // included; "~" alone leaves both empty.
    const std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    std::string home;
    if (user.empty()) {
        home = homeFolder();
    } else {
        const passwd* entry = getpwnam(std::string(user).c_str());
        if (!entry || !entry->pw_dir) {
            return std::nullopt;
        }
        home = entry->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    return home + std::string(rest);
}

} // namespace scrivlet::util
