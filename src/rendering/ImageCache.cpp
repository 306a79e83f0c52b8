/*
 * Finds the local file behind an image reference and keeps decoded pictures, failed paths and
 * picture sizes in memory. resolve turns a reference into a path, using the document's folder and
 * a process-wide lookup; image and size then take such a path and fill their caches on first use.
 * The lookup has a lock of its own, separate from the one on the caches, and is replaced as a
 * whole rather than changed. Failures are remembered too, so a file that appears or is repaired
 * later shows up after removeAll.
 */
#include "rendering/ImageCache.h"

#include <algorithm>
#include <cmath>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "util/FileText.h"
#include "util/Paths.h"
#include "util/UnicodeText.h"

namespace scrivlet {

namespace {

std::mutex lookupMutex;
// The lookup behind the pointer is const. Readers copy the pointer under the lock and then read
// without it, and a replaced lookup lives until its last reader lets go.
std::shared_ptr<const ImageLookup> currentLookup = std::make_shared<const ImageLookup>(); // guarded

// 64 megapixels: a 256 MiB picture in memory, larger than any camera's.
constexpr double maxPicturePixels = 1 << 26;

// Owns one reference to the pixbuf, which the destructor gives back. Copying is disabled because
// two owners would release it twice.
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

// Keeps a picture's pixels within `maxPicturePixels` before the loader allocates them: a drawing
// is drawn smaller, any other picture is refused (a loader asked for 0 × 0 gives up).
void limitPixels(GdkPixbufLoader* loader, int width, int height, gpointer) {
    // Multiplied as double, because the product of two large ints would overflow.
    const double pixels = static_cast<double>(width) * height;
    if (pixels <= maxPicturePixels) {
        return;
    }
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    if (format && gdk_pixbuf_format_is_scalable(format)) {
        // Both sides shrink by the square root of the ratio, which keeps the proportions. A
        // drawing of 20000 × 10000 gets a scale of about 0.579 and becomes 11585 × 5792, just
        // under the limit.
        const double scale = std::sqrt(maxPicturePixels / pixels);
        const int scaledWidth = std::max(1, static_cast<int>(width * scale));
        const int scaledHeight = std::max(1, static_cast<int>(height * scale));
        // Raising a side to 1 can push the product over the limit again: a drawing 1 wide and two
        // billion high stays far too large and is refused.
        if (static_cast<double>(scaledWidth) * scaledHeight <= maxPicturePixels) {
            gdk_pixbuf_loader_set_size(loader, scaledWidth, scaledHeight);
            return;
        }
    }
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

} // namespace

std::shared_ptr<Picture> decodeWithPixbuf(const std::string& path) {
    // Only regular files, read without blocking: a reference to a pipe or a device must not stall
    // the window, and one to a huge file must not fill the memory.
    const auto read = util::readRegularFile(path, util::maxMediaFileBytes);
    const auto* bytes = std::get_if<std::string>(&read);
    if (!bytes) {
        return nullptr;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // Connected before the first write, since the signal is sent while the data is being written,
    // as soon as the size is known.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(limitPixels), nullptr);
    // A failed write closes the loader itself; after a good one, closing finishes the picture.
    const bool decoded =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The loader owns the pixbuf it returns, so the picture takes its own reference before the
    // loader is released.
    std::shared_ptr<Picture> picture = pixbuf ? std::make_shared<PixbufPicture>(GDK_PIXBUF(g_object_ref(pixbuf))) : nullptr;
    g_object_unref(loader);
    return picture;
}

ImageCache::ImageCache() : decoder_(decodeWithPixbuf) {}

ImageCache& ImageCache::shared() {
    static ImageCache instance;
    return instance;
}

void ImageCache::setLookup(ImageLookup lookup) {
    auto next = std::make_shared<const ImageLookup>(std::move(lookup));
    std::lock_guard lock(lookupMutex);
    currentLookup = std::move(next);
}

std::shared_ptr<const ImageLookup> ImageCache::lookup() {
    std::lock_guard lock(lookupMutex);
    return currentLookup;
}

// The lookup's root comes before the given directory here, whereas resolve searches the directory
// first.
std::optional<std::string> ImageCache::manuscriptFolder(const std::optional<std::string>& directory) {
    if (auto root = lookup()->root) {
        return root;
    }
    return directory;
}

std::optional<std::string> ImageCache::resolve(std::string_view source, const std::optional<std::string>& directory) {
    std::string_view s = util::trimSpaces(source);
    // Markdown allows a destination in angle brackets; "<my map.png>" becomes "my map.png".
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
    // If decoding yields nothing, the text is used as written, so a file name with a stray percent
    // sign can still be found.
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
    // One snapshot serves the root and the index, so a setLookup in between cannot mix two
    // workspaces.
    const auto where = lookup();
    if (const auto& workspaceRoot = where->root) {
        // The order decides when a name exists in several folders: the first match wins. The empty
        // entry stands for the root itself.
        for (std::string_view sub : {"resources", "manuscript/resources", "", "images", "Images", "manuscript"}) {
            if (auto found = candidate(sub.empty() ? *workspaceRoot : util::appendPath(*workspaceRoot, sub))) {
                return found;
            }
        }
    }
    // Matches by file name alone, ignoring folder and case: "art/Map.PNG" looks for "map.png". The
    // index keys must therefore be lowercase.
    if (auto indexed = where->index.find(util::lowercased(util::lastComponent(p))); indexed != where->index.end()) {
        return indexed->second;
    }
    return std::nullopt;
}

std::shared_ptr<Picture> ImageCache::image(const std::string& path) {
    ImageDecoder decoder = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (auto found = images_.find(path); found != images_.end()) {
            return found->second;
        }
        if (misses_.contains(path)) {
            return nullptr;
        }
        // Copied under the lock so that the decoder can run without it.
        decoder = decoder_;
    }
    // Decoding takes long; two threads asking for the same new picture both decode it, and the
    // first one kept wins.
    std::shared_ptr<Picture> picture = decoder(path);
    std::lock_guard lock(mutex_);
    if (picture && picture->width() > 0) {
        // emplace leaves an existing entry in place, so both threads return the same picture.
        return images_.emplace(path, picture).first->second;
    }
    misses_.insert(path);
    return nullptr;
}

// Reads the size from the file without decoding the pixels, so a large drawing reports its own
// size and not the reduced one from limitPixels. An empty result is cached as well.
std::optional<std::pair<int, int>> ImageCache::size(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        if (auto found = sizes_.find(path); found != sizes_.end()) {
            return found->second;
        }
    }
    std::optional<std::pair<int, int>> result;
    // Only regular files within the limit: the header read must not block on a pipe or a device.
    if (!util::checkRegularFile(path, util::maxMediaFileBytes)) {
        int width = 0;
        int height = 0;
        if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) && width > 0 && height > 0) {
            result = std::make_pair(width, height);
        }
    }
    std::lock_guard lock(mutex_);
    sizes_.emplace(path, result);
    return result;
}

// Pictures already handed out stay valid, because their holders share ownership.
void ImageCache::removeAll() {
    std::lock_guard lock(mutex_);
    images_.clear();
    misses_.clear();
    sizes_.clear();
}

} // namespace scrivlet
