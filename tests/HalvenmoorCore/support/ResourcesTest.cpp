#include "HalvenmoorCore/support/Resources.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;

// Points HALVENMOOR_RESOURCES at a fresh temporary folder and puts the
// previous value back afterwards.
class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("HALVENMOOR_RESOURCES")) {
            saved_ = old;
        }
        fs::create_directories(folder_ / "Presets");
        setenv("HALVENMOOR_RESOURCES", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            setenv("HALVENMOOR_RESOURCES", saved_->c_str(), 1);
        } else {
            unsetenv("HALVENMOOR_RESOURCES");
        }
    }
    void write(const fs::path& relative, const std::string& contents) {
        std::ofstream(folder_ / relative, std::ios::binary) << contents;
    }

    testing::TempFolder temporary_;
    fs::path folder_ = temporary_.path();
    std::optional<std::string> saved_;
};

TEST_F(ResourcesTest, FindsAndReadsFilesInTheConfiguredFolder) {
    const std::string binary("a\0b\xFF", 4);
    write("Presets/adult.bin", binary);
    write("empty.txt", "");

    EXPECT_EQ(resourceDirectory(), folder_);
    EXPECT_EQ(resourcePath("Presets/adult.bin"), folder_ / "Presets/adult.bin");
    EXPECT_EQ(readResource("Presets/adult.bin"), binary);
    EXPECT_EQ(readResource("empty.txt"), std::string());
}

TEST_F(ResourcesTest, MissingFoldersAndEscapingNamesAreNone) {
    write("words.json", "[]");
    write("Presets/x.json", "{}");
    const std::vector<std::string> none = {
        "missing.json",
        "Presets",
        "",
        "Presets/../Presets/x.json",
        "../words.json",
        (folder_ / "words.json").string(),
    };
    for (const auto& name : none) {
        EXPECT_EQ(resourcePath(name), std::nullopt) << name;
        EXPECT_EQ(readResource(name), std::nullopt) << name;
    }
}

TEST_F(ResourcesTest, UnsetOrEmptyVariableFallsBackToTheInstalledLayout) {
    const fs::path installed =
        fs::read_symlink("/proc/self/exe").parent_path() / ".." / "share" / "halvenmoor";
    for (const bool empty : {false, true}) {
        if (empty) {
            setenv("HALVENMOOR_RESOURCES", "", 1);
        } else {
            unsetenv("HALVENMOOR_RESOURCES");
        }
        EXPECT_EQ(resourceDirectory(), installed.lexically_normal());
        // The build tree mirrors the installed layout, so the real resources
        // are found through it.
        if (fs::exists(installed / "words.json")) {
            EXPECT_TRUE(readResource("words.json"));
        }
    }
}

} // namespace
} // namespace halvenmoor
