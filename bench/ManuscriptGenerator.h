#pragma once

#include <cstddef>
#include <string>

namespace scrivlet::bench {

// A Markua manuscript of at least `bytes` bytes in a realistic mix: chapters of prose with
// emphasis, links and footnotes, blurbs, asides, lists, tasks, tables, code, figures,
// directives and writer's notes.
std::string generateManuscript(size_t bytes);

} // namespace scrivlet::bench
