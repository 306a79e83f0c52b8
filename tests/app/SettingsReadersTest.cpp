// The settings that the editor, the preview and the quiet bar are built from are listed beside the
// functions that build them, and the window follows exactly those lists. Each key of the schema is
// changed in turn: whatever changes a builder's result must be on its list, and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <gio/gio.h>

#include "appearance/EditorConfig.h"
#include "quietbar/QuietBarModel.h"
#include "support/ManualScheduler.h"

namespace scrivlet {
namespace {

// Another valid value than the default for each key, as stored.
GVariant* otherValue(const std::string& name, GVariant* current) {
    static const std::map<std::string, std::string> strings = {
        {"view-mode", "split"},
        {"theme", "dark"},
        {"font-family", "lato"},
        {"line-width", "wide"},
        {"update-feed", "https://example.org/latest.ini"},
    };
    const auto* type = g_variant_get_type(current);
    if (g_variant_type_equal(type, G_VARIANT_TYPE_BOOLEAN)) {
        return g_variant_new_boolean(!g_variant_get_boolean(current));
    }
    if (g_variant_type_equal(type, G_VARIANT_TYPE_DOUBLE)) {
        return g_variant_new_double(g_variant_get_double(current) + 3);
    }
    if (g_variant_type_equal(type, G_VARIANT_TYPE("ms"))) {
        return g_variant_new_maybe(G_VARIANT_TYPE_STRING, g_variant_new_string("/tmp"));
    }
    if (g_variant_type_equal(type, G_VARIANT_TYPE_STRING_ARRAY)) {
        const char* folders[] = {"/tmp"};
        return g_variant_new_strv(folders, 1);
    }
    if (auto known = strings.find(name); known != strings.end()) {
        return g_variant_new_string(known->second.c_str());
    }
    return nullptr;
}

// The key of a GSettings name.
std::optional<Settings::Key> keyNamed(const std::string& name) {
    for (int i = 0; *Settings::keyName(Settings::Key(i)); ++i) {
        if (name == Settings::keyName(Settings::Key(i))) {
            return Settings::Key(i);
        }
    }
    return std::nullopt;
}

template <typename List> bool listed(const List& list, Settings::Key key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

TEST(SettingsReaders, eachListsEveryKeyItReadsAndNoOther) {
    GSettingsSchema* schema = nullptr;
    g_object_get(Settings::openStore(true)->gobj(), "settings-schema", &schema, nullptr);
    gchar** names = g_settings_schema_list_keys(schema);
    for (gchar** name = names; *name; ++name) {
        SCOPED_TRACE(*name);
        const auto key = keyNamed(*name);
        ASSERT_TRUE(key) << "a schema key the program has no name for";
        auto store = Settings::openStore(true);
        Settings settings(store);
        test::ManualScheduler clock;
        ChromeModel chrome{clock};
        QuietBarModel bar(settings, chrome, clock);
        const auto editorBefore = editorConfig(settings, true, false);
        const auto previewBefore = previewLook(settings, false);
        const auto barBefore = bar.items();
        bool barNotified = false;
        bar.signalChanged().connect([&] { barNotified = true; });

        GVariant* current = g_settings_get_value(store->gobj(), *name);
        GVariant* other = otherValue(*name, current);
        g_variant_unref(current);
        ASSERT_TRUE(other) << "no other value known for this key: add one above";
        ASSERT_TRUE(g_settings_set_value(store->gobj(), *name, other));

        EXPECT_EQ(editorConfig(settings, true, false) != editorBefore, listed(editorConfigKeys, *key));
        EXPECT_EQ(previewLook(settings, false) != previewBefore, listed(previewLookKeys, *key));
        EXPECT_EQ(bar.items() != barBefore, listed(QuietBarModel::settingsKeys, *key));
        EXPECT_EQ(barNotified, listed(QuietBarModel::settingsKeys, *key)) << "the bar follows its keys";
    }
    g_strfreev(names);
    g_settings_schema_unref(schema);
}

} // namespace
} // namespace scrivlet
