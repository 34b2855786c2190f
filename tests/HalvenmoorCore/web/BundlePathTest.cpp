#include "HalvenmoorCore/web/BundlePath.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TEST(BundlePath, FindsEnclosingBundles) {
    const std::pair<std::string_view, Paths> cases[] = {
        {"/Applications/A.app/Contents/MacOS/A", {"/Applications/A.app"}},
        {"/Applications/A.app", {}},
        {"/Applications/A.app/", {"/Applications/A.app"}},
        {"/X/A.app/Contents/Helpers/B.app/Contents/MacOS/B", {"/X/A.app", "/X/A.app/Contents/Helpers/B.app"}},
        {"/Applications/a.APP/Contents/MacOS/a", {}},
        {"A.app/x", {"A.app"}},
        {"//A.app//x", {"//A.app"}},
        {"A.app", {}},
        {"", {}},
        {".app/x", {".app"}},
    };
    for (const auto& [path, bundles] : cases) {
        EXPECT_EQ(BundlePath::appBundles(path), bundles) << path;
        std::optional<std::string> innermost;
        if (!bundles.empty()) {
            innermost = bundles.back();
        }
        EXPECT_EQ(BundlePath::appBundle(path), innermost) << path;
    }
}

class RealBundles : public ::testing::Test {
  protected:
    void SetUp() override {
        root = folder.path();
        // <root>/Apps/A.app/Contents/MacOS/A, a symbolic link to the real
        // binary in Resources; a helper tool beside it; B.app nested inside.
        macos = root / "Apps" / "A.app" / "Contents" / "MacOS";
        fs::create_directories(macos);
        fs::create_directories(root / "Apps" / "A.app" / "Contents" / "Resources");
        fs::create_directories(root / "Apps" / "A.app" / "Contents" / "Helpers" / "B.app" / "Contents" /
                               "MacOS");
        touch(root / "Apps" / "A.app" / "Contents" / "Resources" / "real-binary");
        fs::create_symlink("../Resources/real-binary", macos / "A");
        touch(macos / "helper");
        touch(root / "Apps" / "A.app" / "Contents" / "Helpers" / "B.app" / "Contents" / "MacOS" / "B");
        fs::create_directory_symlink(root / "Apps", root / "Linked");
    }
    static void touch(const fs::path& path) { std::ofstream(path) << "#!/bin/sh\n"; }

    BundlePath::MainExecutable answering(std::string main) {
        return [main](const std::string&) { return std::optional<std::string>(main); };
    }

    testing::TempFolder folder;
    fs::path root;
    fs::path macos;
};

TEST_F(RealBundles, TheMainExecutableYieldsItsBundles) {
    std::string bundle = (root / "Apps" / "A.app").string();
    std::string executable = (macos / "A").string();

    std::string askedFor;
    auto recording = [&](const std::string& asked) {
        askedFor = asked;
        return std::optional<std::string>(executable);
    };
    EXPECT_EQ(BundlePath::apps(executable, recording), Paths{bundle});
    EXPECT_EQ(askedFor, bundle);

    // The look-up names the executable through a linked folder, "." and "..".
    std::string roundabout =
        (root / "Linked" / "A.app" / "Contents" / "." / "Resources" / ".." / "MacOS" / "A").string();
    EXPECT_EQ(BundlePath::apps(executable, answering(roundabout)), Paths{bundle});
    // The running process reports the link's target.
    std::string target = (root / "Apps" / "A.app" / "Contents" / "Resources" / "real-binary").string();
    EXPECT_EQ(BundlePath::apps(executable, answering(target)), Paths{bundle});
    EXPECT_EQ(BundlePath::apps(target, answering(executable)), Paths{bundle});
}

TEST_F(RealBundles, HelpersAndUnknownBundlesYieldNothing) {
    std::string executable = (macos / "A").string();
    EXPECT_EQ(BundlePath::apps((macos / "helper").string(), answering(executable)), Paths{});
    EXPECT_EQ(BundlePath::apps(executable, [](const std::string&) { return std::optional<std::string>(); }),
              Paths{});
    EXPECT_EQ(BundlePath::apps((root / "nowhere").string(), answering(executable)), Paths{});
    EXPECT_EQ(BundlePath::apps(executable, BundlePath::MainExecutable{}), Paths{});
}

TEST_F(RealBundles, ANestedAppYieldsBothBundles) {
    fs::path b = root / "Apps" / "A.app" / "Contents" / "Helpers" / "B.app";
    std::string executable = (b / "Contents" / "MacOS" / "B").string();
    EXPECT_EQ(BundlePath::apps(executable, answering(executable)),
              (Paths{(root / "Apps" / "A.app").string(), b.string()}));
}

} // namespace
} // namespace halvenmoor
