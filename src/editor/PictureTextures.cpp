/*
 * Turns a path and a pixel width into a texture without holding the caller up for the decoding. A
 * lookup that misses queues a request; a detached thread reads, decodes and scales the file; an
 * idle callback brings the pixbuf back to the main loop, where it is wrapped as a texture, stored
 * and announced through `arrived_`. The cache, the queue and the counters are touched on the main
 * thread only and so need no lock; a thread works on its own copy of the request and merely passes
 * `self_` along.
 */
#include "editor/PictureTextures.h"

#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <glib.h>

#include "util/FileText.h"
#include "util/Threads.h"
#include "workspace/FileSystem.h"

namespace scrivlet {

namespace {

// Reads and decodes a picture file and scales it to `width` pixels; null when it is no readable
// picture. Runs on a worker thread: it touches nothing shared.
GdkPixbuf* decodeScaled(const std::string& path, int width) {
    auto bytes = util::readRegularFile(path, util::maxMediaFileBytes);
    auto* data = std::get_if<std::string>(&bytes);
    if (!data) {
        return nullptr;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(data->data()), data->size(), nullptr);
    // Closed even after a failed write, since a loader must be closed before its last reference
    // goes. Closing also reports data that ends too early, so both results count.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    GdkPixbuf* result = nullptr;
    if (pixbuf && gdk_pixbuf_get_width(pixbuf) > 0 && width > 0) {
        // Pictures are shrunk but not enlarged: 1600 × 900 at width 800 gives scale 0.5 and 800 ×
        // 450, while a picture 300 wide keeps its size. A very flat one, 4000 × 2 at width 800,
        // would come to height 0.4 and is held at 1.
        const double scale = std::min(1.0, static_cast<double>(width) / gdk_pixbuf_get_width(pixbuf));
        const int w = std::max(1, static_cast<int>(gdk_pixbuf_get_width(pixbuf) * scale));
        const int h = std::max(1, static_cast<int>(gdk_pixbuf_get_height(pixbuf) * scale));
        // The loader owns the pixbuf it hands out, so the unscaled one needs a reference of its
        // own to outlive the loader. Either way the caller gets one reference to release.
        result =
            scale < 1.0 ? gdk_pixbuf_scale_simple(pixbuf, w, h, GDK_INTERP_BILINEAR) : GDK_PIXBUF(g_object_ref(pixbuf));
    }
    g_object_unref(loader);
    return result;
}

// The file as it is now: a changed file is a new picture.
std::string keyOf(const std::string& path, int width) {
    const auto date = FileSystem::modDate(path);
    return path + "\n" + std::to_string(width) + "\n" +
           (date ? std::to_string(date->seconds) + "." + std::to_string(date->nanoseconds) : std::string("-"));
}

} // namespace

PictureTextures::PictureTextures(std::function<void()> arrived)
    : arrived_(std::move(arrived)), self_(std::make_shared<PictureTextures*>(this)) {}

// Threads still decoding are not waited for; their callbacks find null here and drop the result.
// This must run on the main thread, where those callbacks read the pointer.
PictureTextures::~PictureTextures() { *self_ = nullptr; }

Glib::RefPtr<Gdk::Texture> PictureTextures::texture(const std::string& path, int width) {
    const std::string key = keyOf(path, width);
    if (auto found = entries_.find(key); found != entries_.end()) {
        found->second.lastUse = ++clock_;
        return found->second.texture;
    }
    // The key stays in `queued_` until `finished`, so drawing the same picture again while it
    // waits or decodes adds no second request.
    if (queued_.insert(key).second) {
        waiting_.push_back({key, path, width});
        startNext();
    }
    return {};
}

void PictureTextures::startNext() {
    while (decoding_ < maxDecoding && !waiting_.empty()) {
        Request request = std::move(waiting_.front());
        waiting_.pop_front();
        ++decoding_;
        std::thread([request = std::move(request), self = self_] {
            util::runInBackground();
            GdkPixbuf* pixbuf = decodeScaled(request.path, request.width);
            struct Result {
                std::string key;
                GdkPixbuf* pixbuf;
                std::shared_ptr<PictureTextures*> self;
            };
            g_idle_add_full(
                G_PRIORITY_DEFAULT_IDLE,
                +[](gpointer data) -> gboolean {
                    auto* result = static_cast<Result*>(data);
                    if (PictureTextures* owner = *result->self) {
                        owner->finished(result->key, result->pixbuf ? Glib::wrap(gdk_texture_new_for_pixbuf(result->pixbuf))
                                                                    : Glib::RefPtr<Gdk::Texture>());
                    }
                    if (result->pixbuf) {
                        g_object_unref(result->pixbuf);
                    }
                    delete result;
                    return G_SOURCE_REMOVE;
                },
                new Result{request.key, pixbuf, self}, nullptr);
        }).detach();
    }
}

void PictureTextures::finished(const std::string& key, Glib::RefPtr<Gdk::Texture> texture) {
    --decoding_;
    queued_.erase(key);
    Entry entry;
    entry.texture = texture;
    entry.failed = !texture;
    entry.bytes = texture ? static_cast<size_t>(texture->get_width()) * static_cast<size_t>(texture->get_height()) * 4 : 0;
    entry.lastUse = ++clock_;
    bytes_ += entry.bytes;
    // A failure is stored too, with no texture and 0 bytes, so the next lookup ends at the cache
    // instead of decoding again.
    entries_[key] = std::move(entry);
    evict();
    startNext();
    if (texture && arrived_) {
        arrived_();
    }
}

// Drops the least recently used entries first. The last one stays even when it alone exceeds
// `maxBytes`; otherwise a huge picture would be dropped on arrival and decoded again at each draw.
void PictureTextures::evict() {
    while (bytes_ > maxBytes && entries_.size() > 1) {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse) {
                oldest = it;
            }
        }
        bytes_ -= oldest->second.bytes;
        entries_.erase(oldest);
    }
}

} // namespace scrivlet
