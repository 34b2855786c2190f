/*
 * Checks that a manifest is refused when a name in it leads out of the install tree, and that
 * removing or trashing a tree touches only what its manifest lists. The manifest rules are tested
 * on text alone. The other tests share a fixture that builds a tree in a temporary folder and
 * plants three things removal must leave: an unlisted file, a listed folder that is really a link,
 * and a command link that was redirected.
 */
#include "platform/install/InstallTree.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(InstallManifestTest, RefusesEntriesThatLeaveTheTree) {
    const fs::path root = "/opt/halvenmoor";
    // Files and links are spliced in as raw JSON, so a case can pass a wrong type such as [1].
    const auto manifest = [](const std::string& files, const std::string& links) {
        return R"({"format": 1, "files": )" + files + R"(, "directories": ["bin"], "links": )" + links + "}";
    };
    EXPECT_TRUE(InstallManifest::parse(
        manifest(R"(["bin/Halvenmoor"])",
                 R"([{"path": "/usr/local/bin/halvenmoor", "target": "/opt/halvenmoor/bin/Halvenmoor"}])"),
        root));
    // "bin/../../x" comes out at "../x", above the root, while "bin/./x" would stay inside and is
    // refused all the same. The target "/opt/halvenmoor/../x" begins with the root as text but
    // means "/opt/x".
    const std::vector<std::string> bad{
        manifest(R"(["../etc/passwd"])", "[]"),
        manifest(R"(["/etc/passwd"])", "[]"),
        manifest(R"(["bin/../../x"])", "[]"),
        manifest(R"([""])", "[]"),
        manifest(R"(["bin/./x"])", "[]"),
        manifest(R"([1])", "[]"),
        manifest(R"(["bin/x"])", R"([{"path": "relative", "target": "/opt/halvenmoor/bin/x"}])"),
        manifest(R"(["bin/x"])", R"([{"path": "/usr/local/bin/x", "target": "/etc/shadow"}])"),
        manifest(R"(["bin/x"])", R"([{"path": "/usr/local/bin/x", "target": "/opt/halvenmoor/../x"}])"),
        R"({"files": []})",
        "not json",
    };
    for (const auto& text : bad) {
        EXPECT_FALSE(InstallManifest::parse(text, root)) << text;
    }
}

class InstallTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = folder / "opt" / "halvenmoor";
        // share/linked/file is reached only through the folder link made below; mine.txt is not
        // listed.
        manifest.files = {"bin/Halvenmoor", "share/halvenmoor/words.json", "share/linked/file",
                          "install-manifest.json"};
        manifest.directories = {"bin", "share", "share/halvenmoor", "share/linked"};
        manifest.links = {{folder / "home/.local/bin/halvenmoor", root / "bin/Halvenmoor"},
                          {folder / "home/.local/bin/other", root / "bin/Other"}};
        folder.write("opt/halvenmoor/bin/Halvenmoor", "app");
        folder.write("opt/halvenmoor/share/halvenmoor/words.json", "[]");
        folder.write("opt/halvenmoor/share/halvenmoor/mine.txt", "the user's own");
        folder.write("opt/halvenmoor/install-manifest.json", manifest.write());
        // A listed folder replaced by a link to somewhere else.
        folder.write("elsewhere/file", "not ours");
        fs::create_directory_symlink(folder / "elsewhere", root / "share/linked");
        // create_symlink makes no parent folders, so this has to come before the two links.
        fs::create_directories(folder / "home/.local/bin");
        fs::create_symlink(root / "bin/Halvenmoor", folder / "home/.local/bin/halvenmoor");
        // A link of the same name that the user pointed elsewhere since.
        fs::create_symlink(folder / "elsewhere/file", folder / "home/.local/bin/other");
    }

    void expectRemoved(const InstallTree& tree) {
        EXPECT_FALSE(fs::exists(root / "bin"));
        EXPECT_FALSE(fs::exists(root / "share/halvenmoor/words.json"));
        EXPECT_FALSE(fs::exists(root / "install-manifest.json"));
        EXPECT_EQ(testing::fileContents(root / "share/halvenmoor/mine.txt"), "the user's own");
        EXPECT_EQ(testing::fileContents(folder / "elsewhere/file"), "not ours");
        // A plain exists would follow the link and report false for one left dangling, as
        // bin/Halvenmoor is gone; symlink_status looks at the link itself.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "home/.local/bin/halvenmoor")));
        EXPECT_TRUE(fs::is_symlink(folder / "home/.local/bin/other"));
        // mine.txt and the redirected link are still there, so neither counts as a file left.
        EXPECT_FALSE(tree.anyFileLeft());
    }

    TempFolder folder;
    fs::path root;
    InstallManifest manifest;
};

TEST_F(InstallTreeTest, OpensOnlyATreeWithItsManifest) {
    const auto tree = InstallTree::open(root);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->manifest(), manifest);
    EXPECT_EQ(InstallTree::rootOf(root / "bin/Halvenmoor"), root);
    EXPECT_FALSE(InstallTree::open(folder / "elsewhere"));
    // create_symlink fails on a name that is taken, so the real manifest goes first.
    fs::remove(root / "install-manifest.json");
    fs::create_symlink(folder / "elsewhere/file", root / "install-manifest.json");
    EXPECT_FALSE(InstallTree::open(root));
}

TEST_F(InstallTreeTest, RemovesOnlyWhatItListsWithoutFollowingALink) {
    const auto tree = InstallTree::open(root);
    ASSERT_TRUE(tree);
    const auto outcome = tree->remove();
    expectRemoved(*tree);
    // The folder link is no folder of the tree: nothing below it was touched.
    EXPECT_TRUE(fs::is_symlink(root / "share/linked"));
    // This folder is listed but still holds mine.txt, so it stays and the outcome is not complete.
    EXPECT_TRUE(fs::exists(root / "share/halvenmoor"));
    EXPECT_FALSE(outcome.complete());
}

TEST_F(InstallTreeTest, MovesTheTreeIntoTheTrashWithItsInfo) {
    // Takes away the link itself, not the folder it points to; with mine.txt gone too, only the
    // tree's own files remain.
    fs::remove(root / "share/linked");
    fs::remove(root / "share/halvenmoor/mine.txt");
    const auto tree = InstallTree::open(root);
    ASSERT_TRUE(tree);
    const fs::path data = folder / "home/.local/share";
    EXPECT_TRUE(tree->moveToTrash(data).complete());
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(testing::fileContents(data / "Trash/files/halvenmoor/bin/Halvenmoor"), "app");
    const std::string info = testing::fileContents(data / "Trash/info/halvenmoor.trashinfo");
    // The date varies from run to run, so the match stops right before its value.
    EXPECT_NE(info.find("[Trash Info]\nPath=" + root.string() + "\nDeletionDate="), std::string::npos)
        << info;
}

} // namespace
} // namespace halvenmoor
