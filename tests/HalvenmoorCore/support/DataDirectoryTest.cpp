#include "HalvenmoorCore/support/DataDirectory.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;

class DataDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saveVariable("HOME");
        saveVariable("XDG_DATA_HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }
    void saveVariable(const char* name) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    static unsigned mode(const fs::path& path) { return testing::fileMode(path); }

    testing::TempFolder folder;
    fs::path root = folder.path();
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DataDirectoryTest, FollowsXdgDataHomeAndFallsBackToTheHomeFolder) {
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    EXPECT_EQ(dataDirectory(), root / "data/Halvenmoor");
    ::setenv("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored
    EXPECT_EQ(dataDirectory(), root / "home/.local/share/Halvenmoor");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dataDirectory(), root / "home/.local/share/Halvenmoor");
    EXPECT_FALSE(fs::exists(root / "home")); // naming it creates nothing
}

TEST_F(DataDirectoryTest, CreatesTheFolderAndMissingParentsPrivately) {
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    const mode_t oldMask = ::umask(0);
    const fs::path made = createDataDirectory();
    ::umask(oldMask);
    EXPECT_EQ(made, root / "home/.local/share/Halvenmoor");
    for (const char* folder : {"home", "home/.local", "home/.local/share", "home/.local/share/Halvenmoor"}) {
        EXPECT_EQ(mode(root / folder), 0700u) << folder;
    }
    fs::permissions(made, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(createDataDirectory(), made); // an existing folder is used as it is
    EXPECT_EQ(mode(made), 0750u);
}

TEST_F(DataDirectoryTest, ReportsAFileInItsPlace) {
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    std::ofstream(root / "Halvenmoor") << "not a folder";
    EXPECT_THROW(createDataDirectory(), DataDirectoryError);
    ::setenv("XDG_DATA_HOME", (root / "Halvenmoor/below").c_str(), 1);
    EXPECT_THROW(createDataDirectory(), DataDirectoryError);
}

} // namespace
} // namespace halvenmoor
