#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace scrivlet::bench {

// A Markua manuscript of at least `bytes` bytes in a realistic mix: chapters of prose with
// emphasis, links and footnotes, blurbs, asides, lists, tasks, tables, code, figures,
// directives and writer's notes.
std::string generateManuscript(size_t bytes);

// A book in `folder` (made if missing): a Book.txt listing `chapters` chapters, "chapter-1.md" on,
// each a generated manuscript under its "# Chapter N" heading, `kilobytes` in all. False when a
// file could not be written.
bool writeBook(const std::filesystem::path& folder, size_t chapters, size_t kilobytes);

} // namespace scrivlet::bench
