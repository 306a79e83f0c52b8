#pragma once

#include <string>
#include <string_view>

// What happens to a link in the preview that leaves the app. A manuscript may come from anyone,
// and a link can name any scheme a program on the desktop has claimed: only web pages and mail
// open at once, anything else only after the writer has seen which program would open it.
namespace scrivlet::LinkPolicy {

// True for http, https and mailto addresses (letter case aside).
bool opensDirectly(std::string_view uri);

// The question asked before another address is handed to the desktop.
struct Question {
    std::string heading;
    std::string body;
    // False when no program opens such addresses: the writer can only close the question.
    bool canOpen = false;
};

// `program` is the name of the program that would open `uri`; empty when there is none. The
// address is shown shortened and without control or direction characters.
Question question(std::string_view uri, std::string_view program);

} // namespace scrivlet::LinkPolicy
