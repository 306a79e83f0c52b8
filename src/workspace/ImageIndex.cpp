/*
 * Walks the flattened tree once and maps the lower-cased last component of each image's path to
 * that path, so a lookup must lower-case its name too.
 */
#include "workspace/ImageIndex.h"

#include "util/Paths.h"
#include "util/UnicodeText.h"

namespace scrivlet {

std::unordered_map<std::string, std::string> imageIndexFor(const std::vector<FileNode>& tree) {
    std::unordered_map<std::string, std::string> index;
    for (const FileNode& file : allFiles(tree)) {
        if (file.kind == FileKind::image) {
            index.try_emplace(util::lowercased(util::lastComponent(file.path)), file.path);
        }
    }
    return index;
}

} // namespace scrivlet
