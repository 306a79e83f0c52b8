#include "rendering/ImageCache.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "util/Paths.h"
#include "util/UnicodeText.h"

namespace scrivlet {

std::optional<std::string> ImageCache::workspaceRoot;
std::unordered_map<std::string, std::string> ImageCache::imageIndex;

namespace {

class PixbufPicture final : public Picture {
public:
    explicit PixbufPicture(GdkPixbuf* pixbuf) : pixbuf_(pixbuf) {}
    ~PixbufPicture() override { g_object_unref(pixbuf_); }
    PixbufPicture(const PixbufPicture&) = delete;
    PixbufPicture& operator=(const PixbufPicture&) = delete;

    int width() const override { return gdk_pixbuf_get_width(pixbuf_); }
    int height() const override { return gdk_pixbuf_get_height(pixbuf_); }

private:
    GdkPixbuf* pixbuf_;
};

} // namespace

std::shared_ptr<Picture> decodeWithPixbuf(const std::string& path) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf) {
        g_clear_error(&error);
        return nullptr;
    }
    return std::make_shared<PixbufPicture>(pixbuf);
}

ImageCache::ImageCache() : decoder_(decodeWithPixbuf) {}

ImageCache& ImageCache::shared() {
    static ImageCache instance;
    return instance;
}

std::optional<std::string> ImageCache::resolve(std::string_view source, const std::optional<std::string>& directory) {
    std::string_view s = util::trimSpaces(source);
    if (s.size() >= 2 && s.front() == '<' && s.back() == '>') {
        s = s.substr(1, s.size() - 2);
    }
    if (s.empty() || s.starts_with("http://") || s.starts_with("https://") || s.starts_with("data:")) {
        return std::nullopt;
    }
    if (s.starts_with("file://")) {
        gchar* path = g_filename_from_uri(std::string(s).c_str(), nullptr, nullptr);
        if (!path) {
            return std::nullopt;
        }
        std::string result(path);
        g_free(path);
        return result;
    }
    const std::string p = util::percentDecode(s).value_or(std::string(s));
    if (p.starts_with("/")) {
        return p;
    }
    if (p.starts_with("~")) {
        return util::expandTilde(p);
    }
    auto candidate = [&](std::string_view folder) -> std::optional<std::string> {
        std::string path = util::appendPath(folder, p);
        if (util::exists(path)) {
            return util::standardizedPath(path);
        }
        return std::nullopt;
    };
    if (directory) {
        if (auto found = candidate(*directory)) {
            return found;
        }
    }
    if (workspaceRoot) {
        for (std::string_view sub : {"resources", "manuscript/resources", "", "images", "Images", "manuscript"}) {
            if (auto found = candidate(sub.empty() ? *workspaceRoot : util::appendPath(*workspaceRoot, sub))) {
                return found;
            }
        }
    }
    if (auto indexed = imageIndex.find(util::lowercased(util::lastComponent(p))); indexed != imageIndex.end()) {
        return indexed->second;
    }
    return std::nullopt;
}

std::shared_ptr<Picture> ImageCache::image(const std::string& path) {
    if (auto found = images_.find(path); found != images_.end()) {
        return found->second;
    }
    if (misses_.contains(path)) {
        return nullptr;
    }
    std::shared_ptr<Picture> picture = decoder_(path);
    if (picture && picture->width() > 0) {
        images_.emplace(path, picture);
        return picture;
    }
    misses_.insert(path);
    return nullptr;
}

void ImageCache::removeAll() {
    images_.clear();
    misses_.clear();
}

} // namespace scrivlet
