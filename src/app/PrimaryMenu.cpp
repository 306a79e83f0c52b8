#include "app/PrimaryMenu.h"

#include <memory>
#include <stdexcept>

#include "widgets/UiFile.h"

namespace scrivlet {

PrimaryMenu PrimaryMenu::load() {
    auto ui = UiFile::load("PrimaryMenu.ui");
    // A part the file does not name is a fault of the build, as a file that does not parse is.
    auto menu = [&ui](const char* id) {
        auto found = std::dynamic_pointer_cast<Gio::Menu>(ui->get_object(id));
        if (!found) {
            throw std::logic_error(std::string("PrimaryMenu.ui has no menu \"") + id + "\"");
        }
        return found;
    };
    return {menu("primary"),
            {.recent = menu("recent"),
             .themes = menu("themes"),
             .fonts = menu("fonts"),
             .applicationItems = menu("application-items")}};
}

} // namespace scrivlet
