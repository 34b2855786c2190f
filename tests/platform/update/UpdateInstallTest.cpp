/*
 * Runs installUpdate on real trees, archives and links in a temporary folder, and startNewVersion
 * on small shell scripts. The fixture lays out an installed 1.0 tree with one link to it from
 * outside; release() packs and signs an archive with its feed item, and install() applies it with
 * a start callback that records the path and gives a chosen answer. The tests then compare the
 * tree, and the names beside it, with what was there before. A replaced tree waits at
 * UpdatePlaces::of(root).previous until removePreviousTree takes it away.
 */
#include "platform/update/UpdateInstall.h"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/DesktopEntry.h"
#include "platform/install/InstallTree.h"
#include "platform/update/NewVersionStart.h"
#include "tests/platform/update/UpdateFixtures.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolder;

// Every name in a folder and what its files hold, to see that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Keys are relative to the folder, and a directory is stored as "/", so an empty folder
        // that appears or vanishes shows up too. Permissions and times are not compared.
        seen[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? testing::fileContents(entry.path()) : std::string("/");
    }
    return seen;
}

// Each test gets a fresh folder, key pair and installed tree, so none depends on what another left
// behind.
class UpdateInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // makeTree gets the link as a pair of link path and target; the link itself is made below,
        // and create_symlink would throw if it were there already.
        root = testing::makeTree(
            folder, "home/.local/opt/halvenmoor", "1.0",
            {{folder / "home/.local/bin/halvenmoor", folder / "home/.local/opt/halvenmoor/bin/Halvenmoor"}});
        fs::create_directories(folder / "home/.local/bin");
        fs::create_symlink(root / "bin/Halvenmoor", folder / "home/.local/bin/halvenmoor");
    }

    // A signed release archive of `entries`, and the feed's item for it.
    std::pair<fs::path, UpdateItem> release(const std::vector<testing::Entry>& entries,
                                            const std::string& version = "2.0") {
        // The version is part of the file name, so one test can hold several releases at once.
        const fs::path archive = testing::makeArchive(folder / ("release-" + version + ".tar.gz"), entries);
        const std::string bytes = testing::fileContents(archive);
        // Length and signature come from the bytes as packed, so the item passes verification
        // until a test alters it or the archive.
        return {archive, UpdateItem{version, version, "https://example.org/r.tar.gz", bytes.size(),
                                    signer.sign(bytes), ""}};
    }

    std::optional<InstallFailure> install(const fs::path& archive, const UpdateItem& item,
                                          bool starts = true) {
        // The callback stands in for starting the program: no process runs, and `starts` decides
        // whether the update counts as started.
        return installUpdate(archive, item, signer.publicKey(), root, [&](const fs::path& executable) {
            started.push_back(executable);
            return starts;
        });
    }

    // What lies beside the tree: the tree itself and what an update left.
    std::vector<std::string> siblings() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root.parent_path())) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first and so destroyed last, after the members that hold paths into it.
    TempFolder folder;
    testing::Signer signer;
    fs::path root;
    // Executables handed to the start callback, over all the install() calls of one test.
    std::vector<fs::path> started;
};

TEST_F(UpdateInstallTest, TheNewTreeTakesThePlaceWithItsOwnManifestAndTheOldLinks) {
    const auto [archive, item] = release(testing::releaseEntries("2.0"));
    EXPECT_EQ(install(archive, item), std::nullopt);
    // The callback gets the path in the final place, not one in the folder the archive was
    // unpacked to, and is called just once.
    EXPECT_EQ(started, std::vector<fs::path>{root / "bin/Halvenmoor"});
    EXPECT_EQ(testing::fileContents(root / "bin/Halvenmoor"), "app 2.0");
    EXPECT_EQ(AppInfo::read(root).version, "2.0");

    const auto tree = InstallTree::open(root);
    ASSERT_TRUE(tree);
    // The comparison is of vectors, so the order counts as well; the manifest lists itself last.
    EXPECT_EQ(tree->manifest().files, (std::vector<fs::path>{"Info.json", "bin/Halvenmoor",
                                                             "share/applications/com.halvenmoor.app.desktop",
                                                             "install-manifest.json"}));
    EXPECT_EQ(tree->manifest().links.size(), 1u);
    // The link's text is the same as before the update. As the new tree takes over the old path,
    // the link leads to the new executable without being rewritten.
    EXPECT_EQ(fs::read_symlink(folder / "home/.local/bin/halvenmoor"), root / "bin/Halvenmoor");
    // The desktop entry names the executable where it now lies.
    const auto entry = DesktopEntry::readGroup(
        testing::fileContents(root / "share/applications/com.halvenmoor.app.desktop"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(DesktopEntry::execArguments(entry->at("Exec")),
              std::vector<std::string>{(root / "bin/Halvenmoor").string()});
    EXPECT_EQ(entry->at("Name"), "Halven Moor");

    // The old tree waits beside it until the new version runs, then goes;
    // the links stay, they are the new tree's.
    const fs::path previous = UpdatePlaces::of(root).previous;
    // The old tree is still whole here, because install() doesn't remove it on success; that is
    // left to removePreviousTree.
    EXPECT_EQ(testing::fileContents(previous / "bin/Halvenmoor"), "app 1.0");
    EXPECT_TRUE(removePreviousTree(root));
    EXPECT_FALSE(fs::exists(previous));
    EXPECT_TRUE(fs::is_symlink(folder / "home/.local/bin/halvenmoor"));
    EXPECT_EQ(siblings(), std::vector<std::string>{"halvenmoor"});
}

// Whatever is wrong with the archive or the release, the installed tree is
// as it was and nothing is left beside it.
TEST_F(UpdateInstallTest, EveryRefusalLeavesTheTreeAsItWas) {
    const auto before = snapshot(root);
    auto [archive, item] = release(testing::releaseEntries("2.0"));
    // Correctly signed and of the right length, so it passes verification and fails only once its
    // contents are looked at.
    const auto noApp = release({{"Info.json", "{\"version\": \"2.1\"}"}}, "2.1");
    const auto older = release(testing::releaseEntries("0.9"), "2.2"); // labelled 2.2, holds 0.9
    UpdateItem longer = item;
    // Only the length differs; the signature still fits the bytes.
    longer.length += 1;
    UpdateItem unsigned_ = item;
    unsigned_.signature.clear();
    UpdateItem otherKey = item;
    // A new Signer has a key of its own, so this is a well-formed signature that
    // signer.publicKey() doesn't match.
    otherKey.signature = testing::Signer().sign(testing::fileContents(archive));
    const struct {
        const char* name;
        fs::path archive;
        UpdateItem item;
        InstallFailure failure;
    } cases[] = {
        {"wrong length", archive, longer, InstallFailure::notVerified},
        {"unsigned", archive, unsigned_, InstallFailure::notVerified},
        {"another key", archive, otherKey, InstallFailure::notVerified},
        {"no app inside", noApp.first, noApp.second, InstallFailure::install},
        {"another version inside", older.first, older.second, InstallFailure::install},
    };
    // The cases share one tree, so each starts from what the refusal before it left.
    for (const auto& c : cases) {
        EXPECT_EQ(install(c.archive, c.item), c.failure) << c.name;
        EXPECT_EQ(snapshot(root), before) << c.name;
        EXPECT_EQ(siblings(), std::vector<std::string>{"halvenmoor"}) << c.name;
    }
    // One byte changed after signing.
    std::string bytes = testing::fileContents(archive);
    // Flipping one bit keeps the length, so only the signature can give the change away. This
    // comes last because it overwrites the archive the cases above use.
    bytes[bytes.size() / 2] ^= 1;
    folder.write(archive.lexically_relative(folder.path()), bytes);
    EXPECT_EQ(install(archive, item), InstallFailure::notVerified);
    EXPECT_EQ(snapshot(root), before);
    // Covers all the refusals above: none got as far as starting the new version.
    EXPECT_TRUE(started.empty());
}

// A signed release that is the app, and a blob that packs small and unpacks
// huge: unpacking stops at its bound, beside the tree nothing stays.
TEST_F(UpdateInstallTest, AReleaseThatUnpacksHugelyIsStoppedBesideTheTree) {
    const auto before = snapshot(root);
    auto entries = testing::releaseEntries("2.0");
    entries.push_back({"share/blob", std::string(48 << 20, 'x')});
    const auto [archive, item] = release(entries);
    // Checks the premise: the archive must be smaller than 3 MiB, a sixteenth of the 48 MiB blob,
    // or the refusal below would prove little.
    ASSERT_LT(fs::file_size(archive) * 16, std::uint64_t{48} << 20);
    std::string why;
    // Called directly because install() has no way to pass `why`, the text that tells this refusal
    // from other install failures.
    EXPECT_EQ(installUpdate(
                  archive, item, signer.publicKey(), root, [](const fs::path&) { return true; }, &why),
              InstallFailure::install);
    EXPECT_NE(why.find("unpacks to more than"), std::string::npos) << why;
    EXPECT_EQ(snapshot(root), before);
    EXPECT_EQ(siblings(), std::vector<std::string>{"halvenmoor"});
}

// Here the archive is good and the failure comes at the start callback, so the update has to be
// undone: the 1.0 tree is back, and neither a previous nor a failed tree stays beside it.
TEST_F(UpdateInstallTest, ANewVersionThatDoesNotStartGivesThePreviousTreeBack) {
    const auto before = snapshot(root);
    const auto [archive, item] = release(testing::releaseEntries("2.0"));
    EXPECT_EQ(install(archive, item, false), InstallFailure::start);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(snapshot(root), before);
    EXPECT_EQ(siblings(), std::vector<std::string>{"halvenmoor"});
}

TEST_F(UpdateInstallTest, OnlyAnInstallTreeItsUserMayWriteIsReplaced) {
    EXPECT_TRUE(canReplaceTree(root));
    // A folder with an executable in the usual place but no install manifest, as a build folder
    // would be.
    folder.write("build/bin/Halvenmoor", "app");
    EXPECT_FALSE(canReplaceTree(folder / "build"));
    const auto [archive, item] = release(testing::releaseEntries("2.0"));
    // No start callback is given, since the refusal has to come before one is needed.
    EXPECT_EQ(installUpdate(archive, item, signer.publicKey(), folder / "build", {}),
              InstallFailure::notReplaceable);
    EXPECT_EQ(testing::fileContents(folder / "build/bin/Halvenmoor"), "app");
}

// A previous tree an earlier update left and that can't be removed whole
// (something not of the manifest lies in it) moves aside.
TEST_F(UpdateInstallTest, ALeftoverPreviousTreeIsNoObstacle) {
    const fs::path previous = UpdatePlaces::of(root).previous;
    // makeTree takes a path relative to the folder, while UpdatePlaces gives a full one.
    testing::makeTree(folder, previous.lexically_relative(folder.path()), "0.5");
    folder.write(previous.lexically_relative(folder.path()) / "notes.txt", "mine");
    // False means the folder could not be removed whole; the manifest's files are gone all the
    // same, and the foreign file is kept.
    EXPECT_FALSE(removePreviousTree(root));
    EXPECT_TRUE(fs::exists(previous / "notes.txt"));
    EXPECT_FALSE(fs::exists(previous / "bin/Halvenmoor"));
    const auto [archive, item] = release(testing::releaseEntries("2.0"));
    EXPECT_EQ(install(archive, item), std::nullopt);
    // The place holds the 1.0 tree just replaced, not the 0.5 leftover.
    EXPECT_EQ(testing::fileContents(previous / "bin/Halvenmoor"), "app 1.0");
}

// The new version's word travels over descriptor 3; a program that ends, or
// stays silent past the limit, has not started.
TEST(NewVersionStartTest, OnlyAProgramThatSaysSoHasStarted) {
    TempFolder folder;
    const fs::path says = folder / "says";
    // Writes to descriptor 3 only when its first argument is --after-update, so the test also
    // covers the argument. It then lives on for 2 seconds: a program need not end to count as
    // started.
    testing::writeExecutable(says, "#!/bin/sh\n[ \"$1\" = --after-update ] && printf 1 >&3\nexec sleep 2\n");
    const fs::path ends = folder / "ends";
    testing::writeExecutable(ends, "#!/bin/sh\nexit 0\n");
    const fs::path silent = folder / "silent";
    testing::writeExecutable(silent, "#!/bin/sh\nexec sleep 30\n");
    EXPECT_TRUE(startNewVersion(says));
    EXPECT_FALSE(startNewVersion(ends));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(startNewVersion(silent, 300ms));
    // The bound is loose enough for a slow machine but below the script's 30 seconds, so waiting
    // for the program to end by itself would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    // A file that can't be run gives false like the others, not an exception.
    EXPECT_FALSE(startNewVersion(folder / "missing"));
}

} // namespace
} // namespace halvenmoor
