#include "HalvenmoorCore/web/Presets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "HalvenmoorCore/web/AdultList.h"
#include "HalvenmoorCore/web/HostNames.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::TempFolder;

TEST(Presets, LoadsEachCategoryOnItsOwn) {
    TempFolder folder;
    folder.write("social.json", R"(["b.example", "a.example", "b.example"])");
    folder.write("video.json", R"({"hosts": ["v.example"]})");
    folder.write("news.json", R"(["n.example", 3])");
    folder.write("games.json", R"(["g.example")");
    folder.write("email.json", "[\"bad\xFF.example\"]");
    folder.write("dating.json", "[]");
    folder.write("adult.json", R"(["never.example"])");
    std::filesystem::create_directory(folder.path() / "search.json");

    Presets::Lists lists = Presets::load(folder.path());
    Presets::Lists expected{
        {PresetID::social, {"b.example", "a.example", "b.example"}},
        {PresetID::dating, {}},
    };
    EXPECT_EQ(lists, expected);
    EXPECT_TRUE(Presets::load(folder.path() / "missing").empty());
}

TEST(Presets, BuiltInListsHoldNormalHostsForEveryImportableCategory) {
    EXPECT_EQ(Presets::importable.size(), 11u);
    EXPECT_TRUE(std::is_sorted(Presets::importable.begin(), Presets::importable.end(),
                               [](PresetID a, PresetID b) { return rawValue(a) < rawValue(b); }));
    EXPECT_EQ(std::count(Presets::importable.begin(), Presets::importable.end(), PresetID::adult), 0);

    for (PresetID preset : Presets::importable) {
        const auto& hosts = Presets::domains(preset);
        EXPECT_FALSE(hosts.empty()) << rawValue(preset);
        EXPECT_EQ(Presets::count(preset), hosts.size());
        for (const auto& host : hosts) {
            EXPECT_EQ(normalizeHost(host), host) << rawValue(preset);
        }
    }
    EXPECT_TRUE(Presets::domains(PresetID::adult).empty());
    EXPECT_EQ(Presets::count(PresetID::adult), AdultList::count());
    EXPECT_GT(Presets::count(PresetID::adult), 0u);
}

} // namespace
} // namespace halvenmoor
