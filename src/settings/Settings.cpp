/*
 * Gives typed access to the application's GSettings store and keeps unusable values out of it.
 * `openStore` finds the schema and opens the store; the constructor then repairs what is stored
 * and listens for changes. Each later change passes through `repair` first, and only a value that
 * needed no rewrite is announced through `signals_`. The getters apply the same limits once more,
 * so they return usable values even where a key is read-only and cannot be repaired.
 */
#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <gio/gio.h>
#include <giomm/init.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include "settings/Resources.h"

namespace scrivlet {

namespace {

// Stored strings are UTF-8; a path need not be. A path that is not is stored as its file URI,
// which escapes the other bytes and which no absolute path can be mistaken for.
std::string storedPath(const std::string& path) {
    if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
        return path;
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

std::string pathFromStored(const std::string& stored) {
    if (!stored.starts_with("file:")) {
        return stored;
    }
    gchar* path = g_filename_from_uri(stored.c_str(), nullptr, nullptr);
    // A malformed URI gives an empty path, which `isUsablePath` refuses.
    std::string out = path ? path : "";
    g_free(path);
    return out;
}

// A new key needs a pair here, a higher count and an entry in the schema. A count that is too high
// leaves a null name at the end, which the change handler would compare with.
constexpr std::array<std::pair<Settings::Key, const char*>, 19> keyNames = {{
    {Settings::Key::viewMode, "view-mode"},           {Settings::Key::theme, "theme"},
    {Settings::Key::fontFamily, "font-family"},       {Settings::Key::fontSize, "font-size"},
    {Settings::Key::lineWidth, "line-width"},         {Settings::Key::focusMode, "focus-mode"},
    {Settings::Key::typewriter, "typewriter"},        {Settings::Key::hideSyntax, "hide-syntax"},
    {Settings::Key::inlineImages, "inline-images"},   {Settings::Key::keepLineBreaks, "keep-line-breaks"},
    {Settings::Key::previewBook, "preview-book"},     {Settings::Key::showStatusBar, "show-status-bar"},
    {Settings::Key::recentFolders, "recent-folders"}, {Settings::Key::lastFolder, "last-folder"},
    {Settings::Key::lastFile, "last-file"},           {Settings::Key::welcomeShown, "welcome-shown"},
    {Settings::Key::checkSpelling, "check-spelling"}, {Settings::Key::checkForUpdates, "check-for-updates"},
    {Settings::Key::updateFeed, "update-feed"},
}};

GSettingsSchema* lookUpSchema() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchemaSource* own = nullptr;
    if (auto folder = compiledSchemaDirectory()) {
        // The default source becomes the parent, so the recursive lookup below tries the app's own
        // folder first and the system's schemas after it. If the folder cannot be read, the
        // default source is used alone.
        own = g_settings_schema_source_new_from_directory(folder->c_str(), source, FALSE, nullptr);
        if (own) {
            source = own;
        }
    }
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, Settings::schemaId, TRUE) : nullptr;
    // Only the source made here is ours to release; the default one is borrowed. The schema
    // returned is a reference the caller must drop.
    if (own) {
        g_settings_schema_source_unref(own);
    }
    return schema;
}

constexpr double defaultFontSize = 16.0;

double usableFontSize(double stored) {
    // Infinity and NaN give 16 and not a limit, since clamping would pass NaN through unchanged.
    return std::isfinite(stored) ? std::clamp(stored, Settings::minFontSize, Settings::maxFontSize) : defaultFontSize;
}

// A path the app can go back to: absolute and of a length the system accepts.
bool isUsablePath(const std::string& path) { return path.starts_with('/') && path.size() < PATH_MAX; }

std::vector<std::string> storedStrings(const Gio::Settings& store, const char* key) {
    std::vector<std::string> out;
    for (const Glib::ustring& value : store.get_string_array(key)) {
        out.emplace_back(value);
    }
    return out;
}

} // namespace

std::shared_ptr<Settings> Settings::open(bool memoryBackend) {
    return std::make_shared<Settings>(openStore(memoryBackend));
}

Glib::RefPtr<Gio::Settings> Settings::openStore(bool memoryBackend) {
    Gio::init();
    GSettingsSchema* schema = lookUpSchema();
    if (!schema) {
        // Creating GSettings for a missing schema by its id would abort the process; looking it up
        // first turns that into an exception the caller can handle.
        throw std::runtime_error(std::string("the settings schema ") + schemaId + " is not installed");
    }
    GSettingsBackend* backend = memoryBackend ? g_memory_settings_backend_new() : nullptr;
    GSettings* settings = g_settings_new_full(schema, backend, nullptr);
    // The settings object holds its own references to schema and backend, so ours are dropped
    // here. Its own reference passes to the wrapper.
    g_settings_schema_unref(schema);
    if (backend) {
        g_object_unref(backend);
    }
    return Glib::wrap(settings);
}

Settings::Settings(Glib::RefPtr<Gio::Settings> store) : store_(std::move(store)) {
    // Runs before the handler is connected, so these first repairs are not announced.
    for (const auto& [key, keyName] : keyNames) {
        repair(key);
    }
    store_->signal_changed().connect([this](const Glib::ustring& name) {
        for (const auto& [key, keyName] : keyNames) {
            // A repaired value is a change of its own, which is the one observers hear of.
            if (name == keyName && !repair(key)) {
                signals_[key].emit();
            }
        }
    });
}

// Returns true only if it wrote to the store. The value it writes must itself pass the check, or
// each repair would set off the next one. A read-only key returns false, so its change is still
// announced.
bool Settings::repair(Key key) {
    const char* name = keyName(key);
    const auto resetUnless = [&](bool usable) {
        if (usable || !store_->is_writable(name)) {
            return false;
        }
        store_->reset(name);
        return true;
    };
    switch (key) {
    case Key::viewMode: return resetUnless(viewModeFromRaw(string(key)).has_value());
    case Key::theme: return resetUnless(appThemeFromRaw(string(key)).has_value());
    case Key::fontFamily: return resetUnless(fontFamilyFromRaw(string(key)).has_value());
    case Key::lineWidth: return resetUnless(lineWidthFromRaw(string(key)).has_value());
    case Key::fontSize: {
        // An out-of-range size is moved to the nearest limit, not reset to the schema's default.
        const double stored = store_->get_double(name);
        // A stored NaN differs from everything, itself included.
        return stored != fontSize() && store_->is_writable(name) && store_->set_double(name, fontSize());
    }
    case Key::recentFolders: {
        const auto usable = recentFolders();
        std::vector<std::string> storedForm;
        for (const std::string& folder : usable) {
            storedForm.push_back(storedPath(folder));
        }
        // Compares the list as stored with the list as it would be written back. {"/a", "/a", "b"}
        // reads as {"/a"}, so it differs and is rewritten; the good entries survive.
        if (storedForm == storedStrings(*store_, name) || !store_->is_writable(name)) {
            return false;
        }
        setRecentFolders(usable);
        return true;
    }
    case Key::lastFolder:
    case Key::lastFile: {
        const auto path = key == Key::lastFolder ? lastFolder() : lastFile();
        return resetUnless(maybeString(key) == (path ? std::optional(storedPath(*path)) : std::nullopt));
    }
    default: return false;
    }
}

const char* Settings::keyName(Key key) {
    for (const auto& [k, name] : keyNames) {
        if (k == key) {
            return name;
        }
    }
    // GSettings ends the program on a name the schema lacks, so a key without a pair in `keyNames`
    // must not get this far.
    return "";
}

std::string Settings::string(Key key) const { return store_->get_string(keyName(key)); }

ViewMode Settings::viewMode() const { return viewModeFromRaw(string(Key::viewMode)).value_or(ViewMode::write); }
void Settings::setViewMode(ViewMode mode) { store_->set_string(keyName(Key::viewMode), std::string(rawValue(mode))); }

AppTheme Settings::theme() const { return appThemeFromRaw(string(Key::theme)).value_or(AppTheme::system); }
void Settings::setTheme(AppTheme theme) { store_->set_string(keyName(Key::theme), std::string(rawValue(theme))); }

FontFamily Settings::fontFamily() const { return fontFamilyFromRaw(string(Key::fontFamily)).value_or(FontFamily::quattro); }
void Settings::setFontFamily(FontFamily family) {
    store_->set_string(keyName(Key::fontFamily), std::string(rawValue(family)));
}

double Settings::fontSize() const { return usableFontSize(store_->get_double(keyName(Key::fontSize))); }
// Stored as given; the change handler then lets `repair` bring it into range.
void Settings::setFontSize(double points) { store_->set_double(keyName(Key::fontSize), points); }

LineWidth Settings::lineWidth() const { return lineWidthFromRaw(string(Key::lineWidth)).value_or(LineWidth::medium); }
void Settings::setLineWidth(LineWidth width) { store_->set_string(keyName(Key::lineWidth), std::string(rawValue(width))); }

std::string Settings::updateFeed() const { return string(Key::updateFeed); }
void Settings::setUpdateFeed(const std::string& address) { store_->set_string(keyName(Key::updateFeed), address); }

bool Settings::flag(Key key) const { return store_->get_boolean(keyName(key)); }
void Settings::setFlag(Key key, bool value) { store_->set_boolean(keyName(key), value); }

// Actions and bindings write to the store directly, so their changes reach observers through the
// same handler as those of the setters.
Glib::RefPtr<Gio::Action> Settings::createAction(Key key) { return store_->create_action(keyName(key)); }

void Settings::bind(Key key, const Glib::PropertyProxy_Base& property) { store_->bind(keyName(key), property); }

std::vector<std::string> Settings::recentFolders() const {
    std::vector<std::string> out;
    for (const std::string& stored : storedStrings(*store_, keyName(Key::recentFolders))) {
        // Counts accepted folders only, so relative, overlong or repeated entries take no place
        // from later ones. Of duplicates the first keeps its position.
        if (out.size() == maxRecentFolders) {
            break;
        }
        std::string folder = pathFromStored(stored);
        if (isUsablePath(folder) && std::find(out.begin(), out.end(), folder) == out.end()) {
            out.push_back(std::move(folder));
        }
    }
    return out;
}

void Settings::setRecentFolders(const std::vector<std::string>& folders) {
    std::vector<Glib::ustring> values;
    for (const std::string& folder : folders) {
        // Neither the limit nor duplicates are checked here; `repair` sees to both when the change
        // arrives.
        if (std::string stored = storedPath(folder); !stored.empty()) {
            values.emplace_back(std::move(stored));
        }
    }
    store_->set_string_array(keyName(Key::recentFolders), values);
}

std::optional<std::string> Settings::maybeString(Key key) const {
    GVariant* value = g_settings_get_value(store_->gobj(), keyName(key));
    std::optional<std::string> out;
    if (GVariant* inner = g_variant_get_maybe(value)) {
        // The string belongs to `inner`, so it is copied before the reference is dropped.
        out = g_variant_get_string(inner, nullptr);
        g_variant_unref(inner);
    }
    g_variant_unref(value);
    return out;
}

void Settings::setMaybeString(Key key, const std::optional<std::string>& value) {
    GVariant* inner = value ? g_variant_new_string(value->c_str()) : nullptr;
    // The new variants are floating and the store takes them over, so nothing is released here.
    // The type is given because an empty maybe has no value to infer it from.
    g_settings_set_value(store_->gobj(), keyName(key), g_variant_new_maybe(G_VARIANT_TYPE_STRING, inner));
}

std::optional<std::string> Settings::maybePath(Key key) const {
    auto stored = maybeString(key);
    if (!stored) {
        return std::nullopt;
    }
    std::string path = pathFromStored(*stored);
    // Callers cannot tell an unset path from an unusable one; both come back as none.
    return isUsablePath(path) ? std::optional(std::move(path)) : std::nullopt;
}

void Settings::setMaybePath(Key key, const std::optional<std::string>& path) {
    setMaybeString(key, path ? std::optional(storedPath(*path)) : std::nullopt);
}

std::optional<std::string> Settings::lastFolder() const { return maybePath(Key::lastFolder); }
void Settings::setLastFolder(const std::optional<std::string>& folder) { setMaybePath(Key::lastFolder, folder); }
std::optional<std::string> Settings::lastFile() const { return maybePath(Key::lastFile); }
void Settings::setLastFile(const std::optional<std::string>& file) { setMaybePath(Key::lastFile, file); }

void Settings::reset(Key key) { store_->reset(keyName(key)); }

} // namespace scrivlet
