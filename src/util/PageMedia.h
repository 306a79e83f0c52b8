#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/FileSignature.h"

// The local files a page may load or carry: pictures, fonts, sound and video. A manuscript may
// come from anyone (a shared folder, a git repository, which keeps symbolic links), so its
// references must not hand any other file to a page: the preview serves only what this allows,
// and an exported page embeds only what this allows.
namespace scrivlet::PageMedia {

using Kind = FileSignature::Kind;

// The kind and MIME type a file's name declares by its extension (letter case aside); none for
// any other name.
struct Declared {
    Kind kind;
    std::string_view mimeType;
};
std::optional<Declared> declaredType(std::string_view path);

struct File {
    std::string bytes;
    std::string mimeType;
    Kind kind;
};

// Reads a file for a page. None unless
//  - its name declares one of `kinds` and its bytes are of that kind ("id_rsa.png" holding a key
//    is refused), and
//  - it is a regular file of at most `util::maxMediaFileBytes` (a FIFO or a device is refused
//    without blocking), and
//  - its real location, with every symbolic link on the way resolved, lies inside one of
//    `folders` (themselves taken with their links resolved): a link that leads out is not
//    followed, and a path that points outside is refused.
// The file whose location is checked is the file read, even if the path changes meanwhile.
std::optional<File> read(const std::string& path, const std::vector<std::string>& folders,
                         std::initializer_list<Kind> kinds);

} // namespace scrivlet::PageMedia
