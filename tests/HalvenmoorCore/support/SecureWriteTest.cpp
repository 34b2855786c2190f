#include "HalvenmoorCore/support/SecureWrite.h"

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::fileContents;
using testing::fileMode;
using testing::TempFolder;

std::vector<std::string> names(const std::filesystem::path& folder) {
    return testing::folderNames(folder);
}

TEST(SecureWrite, ReplacesTheFileWithAPrivateOne) {
    TempFolder folder;
    const auto target = folder.write("blocks.json", "old");
    std::filesystem::permissions(target, std::filesystem::perms::all);
    const mode_t oldMask = ::umask(0);
    const auto failure = writeSecurely("new bytes", target);
    ::umask(oldMask);
    EXPECT_FALSE(failure);
    EXPECT_EQ(fileContents(target), "new bytes");
    EXPECT_EQ(fileMode(target), 0600u);
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"blocks.json"});
}

TEST(SecureWrite, FailuresKeepTheOldFileAndLeaveNoTemporary) {
    TempFolder folder;
    // The rename fails: a folder can't be replaced by a file.
    std::filesystem::create_directories(folder / "blocks.json/inside");
    auto failure = writeSecurely("x", folder / "blocks.json");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, WriteFailure::Step::rename);
    EXPECT_EQ(failure->code, std::errc::is_a_directory);
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"blocks.json"});

    // The temporary file can't be made: its name is too long.
    const auto longName = folder.write(std::string(230, 's'), "old");
    failure = writeSecurely("x", longName);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, WriteFailure::Step::temporary);
    EXPECT_EQ(failure->code, std::errc::filename_too_long);
    EXPECT_EQ(fileContents(longName), "old");

    // No folder to put it in.
    failure = writeSecurely("x", folder / "missing/blocks.json");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(names(folder.path()).size(), 2u);
}

// What a write killed before its rename leaves is removed; nothing else is.
TEST(SecureWrite, RemovesOnlyItsOwnStaleTemporaries) {
    TempFolder folder;
    const auto target = folder.write("state.json", "kept");
    const std::vector<std::string> stale{"state.json.tmp-6F9619FF-8B86-D011-B42D-00C04FC964FF",
                                         "state.json.tmp-6f9619ff-8b86-d011-b42d-00c04fc964ff"};
    const std::vector<std::string> others{
        "state.json.tmp-notes",                                 // not a UUID
        "state.json.tmp-6F9619FF-8B86-D011-B42D-00C04FC964FF2", // longer
        "blocks.json.tmp-6F9619FF-8B86-D011-B42D-00C04FC964FF", // another file's
        "state.json.damaged-20261215T093005Z",
        "state.json",
    };
    for (const auto& name : stale) {
        folder.write(name, "half");
    }
    for (const auto& name : others) {
        folder.write(name, "other");
    }
    std::filesystem::create_directory(folder / "state.json.tmp-00000000-0000-0000-0000-000000000000");

    EXPECT_EQ(removeStaleTemporaries(target), stale.size());
    std::vector<std::string> expected = others;
    expected.push_back("state.json.tmp-00000000-0000-0000-0000-000000000000");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(folder.path()), expected);
    EXPECT_EQ(removeStaleTemporaries(folder / "missing/state.json"), 0u);
}

} // namespace
} // namespace halvenmoor
