/*
 * Sorts paths into kinds by looking up the lowercased text after the last dot of the file name in
 * three fixed sets. Only the name counts; the file itself is never opened.
 */
#include "workspace/FileKind.h"

#include <string>
#include <unordered_set>

#include "util/Paths.h"
#include "util/UnicodeText.h"

namespace scrivlet {

namespace {

using ExtensionSet = std::unordered_set<std::string_view>;

// Entries in all three sets must be lower case and without the dot, or the lookup can't match
// them. Plain "txt" and "text" files count as Markdown here, not as text. No extension stands in
// two sets, so the order of the lookups doesn't matter.
const ExtensionSet markdownExtensions = {"md", "markdown", "mdown", "mkd", "mdx", "txt", "text"};

const ExtensionSet imageExtensions = {"png", "jpg", "jpeg", "gif", "webp", "heic", "tif", "tiff", "bmp", "svg"};

const ExtensionSet textExtensions = {
    "c",     "h",     "cc",    "cp",     "cpp",  "cxx",     "c++",    "hh",     "hpp",  "hxx",     "m",
    "mm",    "swift", "kt",    "kts",    "java", "scala",   "groovy", "gradle", "go",   "rs",      "dart",
    "cs",    "fs",    "py",    "pyw",    "rb",   "pl",      "pm",     "php",    "lua",  "r",       "jl",
    "hs",    "ex",    "exs",   "erl",    "clj",  "zig",     "nim",    "js",     "mjs",  "cjs",     "jsx",
    "ts",    "tsx",   "vue",   "svelte", "html", "htm",     "css",    "scss",   "sass", "less",    "xml",
    "xsl",   "json",  "jsonc", "json5",  "yaml", "yml",     "toml",   "ini",    "cfg",  "conf",    "properties",
    "env",   "sh",    "bash",  "zsh",    "fish", "command", "ps1",    "bat",    "sql",  "graphql", "gql",
    "proto", "tex",   "bib",   "rst",    "adoc", "org",     "diff",   "patch",  "log",  "csv",     "tsv"};

} // namespace

std::optional<FileKind> fileKindOf(std::string_view path) {
    const std::string_view name = util::lastComponent(path);
    // "Notes.MD" gives "md" and ".env" gives "env", while "Makefile" has no dot and ends with an
    // empty extension, which no set holds.
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string_view::npos ? std::string() : util::lowercased(name.substr(dot + 1));
    if (markdownExtensions.contains(extension)) {
        return FileKind::markdown;
    }
    if (imageExtensions.contains(extension)) {
        return FileKind::image;
    }
    if (textExtensions.contains(extension)) {
        return FileKind::text;
    }
    return std::nullopt;
}

} // namespace scrivlet
