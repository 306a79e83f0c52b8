#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <gdkmm/texture.h>

namespace scrivlet {

// Pictures for the editor's image lines, decoded off the main thread and scaled to the width they
// are drawn at, in a cache of bounded size. A picture that is not ready yet is simply not drawn;
// its room is already reserved, so nothing moves when it arrives.
class PictureTextures final {
public:
    static constexpr size_t maxBytes = size_t{96} << 20;
    static constexpr size_t maxDecoding = 2;

    // `arrived` runs on the main thread whenever a picture is ready to draw.
    explicit PictureTextures(std::function<void()> arrived);
    ~PictureTextures();
    PictureTextures(const PictureTextures&) = delete;
    PictureTextures& operator=(const PictureTextures&) = delete;

    // The picture at `path` scaled to `width` pixels, or none while it is decoded (or when it
    // cannot be: a broken file is tried again only after it changes on disk).
    Glib::RefPtr<Gdk::Texture> texture(const std::string& path, int width);

private:
    struct Entry {
        Glib::RefPtr<Gdk::Texture> texture;
        size_t bytes = 0;
        uint64_t lastUse = 0;
        bool failed = false;
    };
    struct Request {
        std::string key;
        std::string path;
        int width = 0;
    };
    void startNext();
    void finished(const std::string& key, Glib::RefPtr<Gdk::Texture> texture);
    void evict();

    std::function<void()> arrived_;
    std::map<std::string, Entry> entries_;
    std::set<std::string> queued_;
    std::deque<Request> waiting_;
    size_t decoding_ = 0;
    size_t bytes_ = 0;
    uint64_t clock_ = 0;
    // Shared with the decoding threads, which hand their results back only while this lives.
    std::shared_ptr<PictureTextures*> self_;
};

} // namespace scrivlet
