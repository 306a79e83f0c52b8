#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace scrivlet {

// A decoded picture. The editor turns it into a texture when it draws it.
class Picture {
public:
    virtual ~Picture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// Decodes an image file; none when the file is unreadable or not a picture.
using ImageDecoder = std::shared_ptr<Picture> (*)(const std::string& path);

// Where image references are looked up besides the document's folder.
struct ImageLookup {
    // The root folder of the open workspace.
    std::optional<std::string> root;
    // Lower-cased file name → path of an image somewhere in the workspace tree.
    std::unordered_map<std::string, std::string> index;
};

// Maps image references written in a manuscript to files, and caches decoded pictures. Safe to
// use from several threads: the preview renders on a worker while the workspace changes the
// lookup and the editor decodes pictures on the main thread.
class ImageCache final {
public:
    // The one process-wide instance.
    static ImageCache& shared();

    // The file an image reference points to, or none for remote, data and unresolvable sources.
    // `directory` is the folder of the document that holds the reference.
    static std::optional<std::string> resolve(std::string_view source, const std::optional<std::string>& directory);

    // Set by the workspace on every tree reload. A resolution under way keeps the lookup it
    // started with.
    static void setLookup(ImageLookup lookup);
    static std::shared_ptr<const ImageLookup> lookup();
    // The folder whose files a manuscript's page may show or carry (see PageMedia): the
    // workspace's root, or without one the folder of the document; none when neither is known.
    static std::optional<std::string> manuscriptFolder(const std::optional<std::string>& directory);

    // The decoded picture of an image file. A file keeps its first decoded picture, and a path that
    // failed keeps failing, until `removeAll`.
    std::shared_ptr<Picture> image(const std::string& path);
    // The width and height of an image file, read from its header without decoding it; none when
    // it is not a readable picture. Kept like decoded pictures, until `removeAll`.
    std::optional<std::pair<int, int>> size(const std::string& path);
    // Empties the decoded pictures, the sizes and the failures.
    void removeAll();

    // Tests may decode without image files of their own.
    void setDecoder(ImageDecoder decoder) { decoder_ = decoder; }

private:
    ImageCache();

    std::mutex mutex_;
    ImageDecoder decoder_;
    std::unordered_map<std::string, std::shared_ptr<Picture>> images_;
    std::unordered_set<std::string> misses_;
    std::unordered_map<std::string, std::optional<std::pair<int, int>>> sizes_;
};

// Decodes through gdk-pixbuf. Reads only regular files up to `util::maxMediaFileBytes`, without
// blocking; a picture too large in pixels to hold in memory is refused, or drawn smaller when it
// is a drawing (SVG).
std::shared_ptr<Picture> decodeWithPixbuf(const std::string& path);

} // namespace scrivlet
