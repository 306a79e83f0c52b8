#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <giomm/settings.h>
#include <sigc++/signal.h>

#include "settings/AppTheme.h"
#include "settings/FontFamily.h"
#include "settings/ViewMode.h"

namespace scrivlet {

// The persisted settings, typed. Every key has its own change signal, emitted whoever wrote the
// key (this object, another instance, or the desktop's settings tool).
//
// Every value read is one the app can use: a size out of range is brought within it, an unknown
// string reads as the default, a list is cut to its length. Such a value is also written back
// when the store is opened and whenever it arrives later, so the store never keeps it.
class Settings final {
public:
    // The text sizes read from the store, in points: wider than the text-size commands' 11–28,
    // so a size set by hand within them is used as it stands. A size that is no number reads as
    // the default.
    static constexpr double minFontSize = 8;
    static constexpr double maxFontSize = 72;
    // The recent folders read from the store: absolute paths, no duplicates, at most this many.
    static constexpr size_t maxRecentFolders = 8;

    enum class Key {
        viewMode,
        theme,
        fontFamily,
        fontSize,
        lineWidth,
        focusMode,
        typewriter,
        hideSyntax,
        inlineImages,
        keepLineBreaks,
        showStatusBar,
        recentFolders,
        lastFolder,
        lastFile,
        welcomeShown,
        checkSpelling,
        checkForUpdates,
        updateFeed,
    };

    inline static const char* const schemaId = "org.scrivlet.Scrivlet";

    // The user's store: GSettings with the schema from the build folder when the program runs
    // from there, else the installed one. `memoryBackend` keeps everything in memory (tests).
    static std::shared_ptr<Settings> open(bool memoryBackend = false);
    // The GSettings object behind it.
    static Glib::RefPtr<Gio::Settings> openStore(bool memoryBackend = false);

    explicit Settings(Glib::RefPtr<Gio::Settings> store);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The GSettings name of a key ("viewMode" → "view-mode").
    static const char* keyName(Key key);

    sigc::signal<void()>& signalChanged(Key key) { return signals_[key]; }

    ViewMode viewMode() const;
    void setViewMode(ViewMode mode);
    AppTheme theme() const;
    void setTheme(AppTheme theme);
    FontFamily fontFamily() const;
    void setFontFamily(FontFamily family);
    double fontSize() const;
    void setFontSize(double points);
    LineWidth lineWidth() const;
    void setLineWidth(LineWidth width);

    bool flag(Key key) const;
    void setFlag(Key key, bool value);

    // The release feed's address; empty when updates are not checked.
    std::string updateFeed() const;
    void setUpdateFeed(const std::string& address);

    std::vector<std::string> recentFolders() const;
    void setRecentFolders(const std::vector<std::string>& folders);
    std::optional<std::string> lastFolder() const;
    void setLastFolder(const std::optional<std::string>& folder);
    std::optional<std::string> lastFile() const;
    void setLastFile(const std::optional<std::string>& file);

    // Returns the key to its default ("removes" it).
    void reset(Key key);

private:
    // Writes back the usable value of `key` when the store holds another one. True when it did.
    bool repair(Key key);
    std::string string(Key key) const;
    std::optional<std::string> maybeString(Key key) const;
    void setMaybeString(Key key, const std::optional<std::string>& value);
    // A path, stored so that one whose bytes are not UTF-8 comes back unchanged.
    std::optional<std::string> maybePath(Key key) const;
    void setMaybePath(Key key, const std::optional<std::string>& path);

    Glib::RefPtr<Gio::Settings> store_;
    std::map<Key, sigc::signal<void()>> signals_;
};

} // namespace scrivlet
