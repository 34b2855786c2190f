#include "HalvenmoorCore/support/PrivateFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::fileMode;
using testing::TempFolder;

TEST(PrivateFolder, MakesMissingFoldersPrivateWhateverTheUmask) {
    TempFolder root;
    const mode_t oldMask = ::umask(0);
    const auto error = makePrivateFolder(root / "a/b/c/");
    ::umask(oldMask);
    ASSERT_FALSE(error) << error.message();
    for (const char* folder : {"a", "a/b", "a/b/c"}) {
        EXPECT_EQ(fileMode(root / folder), 0700u) << folder;
    }
    // Folders that exist are used as they are.
    std::filesystem::permissions(root / "a",
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read);
    EXPECT_FALSE(makePrivateFolder(root / "a/d"));
    EXPECT_EQ(fileMode(root / "a"), 0740u);
    EXPECT_EQ(fileMode(root / "a/d"), 0700u);
}

TEST(PrivateFolder, ReportsWhatIsInTheWay) {
    TempFolder root;
    root.write("file", "x");
    EXPECT_EQ(makePrivateFolder(root / "file"), std::errc::not_a_directory);
    EXPECT_EQ(makePrivateFolder(root / "file/below"), std::errc::not_a_directory);
    EXPECT_FALSE(std::filesystem::exists(root / "file/below"));
}

} // namespace
} // namespace halvenmoor
