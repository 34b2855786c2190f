#include "platform/browser/NativeHostInstaller.h"

#include <fstream>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Base64.h"
#include "HalvenmoorCore/support/Crypto.h"
#include "HalvenmoorCore/support/Json.h"
#include "tests/support/TempFolder.h"

#ifndef HALVENMOOR_SOURCE_DIR
#error "The installer tests read the extension's manifests from the source folder."
#endif

namespace halvenmoor {
namespace {

using testing::fileContents;
using testing::fileMode;
using testing::TempFolder;

const std::filesystem::path extensionSource =
    std::filesystem::path(HALVENMOOR_SOURCE_DIR) / "browser-extension";

class NativeHostInstallerTest : public ::testing::Test {
  protected:
    NativeHostInstaller::Folders folders() const {
        return {folder_ / "home", folder_ / "home" / "config", "/opt/halvenmoor/bin/halvenmoor-bridge",
                "/opt/halvenmoor/share/halvenmoor/browser-extension"};
    }

    TempFolder folder_;
};

TEST_F(NativeHostInstallerTest, WritesTheHostManifestWhereEachBrowserLooks) {
    struct Case {
        const char* appID;
        std::filesystem::path manifest;
        const char* allowedKey;
        const char* allowed;
        const char* page;
        const char* extension;
    };
    const auto home = folder_ / "home";
    const std::vector<Case> cases = {
        {"org.chromium.Chromium", home / "config/chromium/NativeMessagingHosts/com.halvenmoor.bridge.json",
         "allowed_origins", "chrome-extension://fghalpbfjdkocodhhjikfaclgommicnm/", "chrome://extensions",
         "chromium"},
        {"com.brave.Browser",
         home / "config/BraveSoftware/Brave-Browser/NativeMessagingHosts/com.halvenmoor.bridge.json",
         "allowed_origins", "chrome-extension://fghalpbfjdkocodhhjikfaclgommicnm/", "brave://extensions",
         "chromium"},
        {"com.microsoft.edgemac",
         home / "config/microsoft-edge/NativeMessagingHosts/com.halvenmoor.bridge.json", "allowed_origins",
         "chrome-extension://fghalpbfjdkocodhhjikfaclgommicnm/", "edge://extensions", "chromium"},
        {"org.mozilla.firefox", home / ".mozilla/native-messaging-hosts/com.halvenmoor.bridge.json",
         "allowed_extensions", "bridge@halvenmoor.com", "about:debugging#/runtime/this-firefox", "firefox"},
    };
    const NativeHostInstaller installer(folders());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.appID);
        EXPECT_TRUE(NativeHostInstaller::supports(test.appID));
        const auto result = installer.connect(test.appID);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error, std::nullopt);
        EXPECT_EQ(result->manifest, test.manifest);
        EXPECT_EQ(fileMode(test.manifest), 0600u);
        const Json manifest = parseJson(fileContents(test.manifest));
        EXPECT_EQ(manifest["name"], "com.halvenmoor.bridge");
        EXPECT_EQ(manifest["path"], "/opt/halvenmoor/bin/halvenmoor-bridge");
        EXPECT_EQ(manifest["type"], "stdio");
        EXPECT_EQ(manifest[test.allowedKey], Json::array({test.allowed}));
        EXPECT_EQ(manifest.size(), 5u);
        EXPECT_EQ(result->extensionsPage, test.page);
        EXPECT_EQ(result->extensionFolder.filename(), test.extension);
        EXPECT_EQ(result->firefox, std::string_view(test.extension) == "firefox");
    }
    // Connecting again replaces the manifest and leaves nothing else.
    ASSERT_TRUE(installer.connect("org.chromium.Chromium"));
    EXPECT_EQ(testing::folderNames(home / "config/chromium/NativeMessagingHosts"),
              std::vector<std::string>{"com.halvenmoor.bridge.json"});
}

TEST_F(NativeHostInstallerTest, AnUnknownBrowserGetsNothingAndABlockedFolderAnError) {
    const NativeHostInstaller installer(folders());
    EXPECT_FALSE(NativeHostInstaller::supports("com.apple.Safari"));
    EXPECT_EQ(installer.connect("com.apple.Safari"), std::nullopt);

    folder_.write("home/config/vivaldi", "a file where the folder goes");
    const auto result = installer.connect("com.vivaldi.Vivaldi");
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->kind, NativeHostInstaller::Result::Failure::Kind::folder);
    EXPECT_EQ(result->error->path, folder_ / "home/config/vivaldi/NativeMessagingHosts");
    EXPECT_FALSE(result->error->reason.empty());
    EXPECT_EQ(fileContents(folder_ / "home/config/vivaldi"), "a file where the folder goes");
}

// The host manifests name the extension by its ID, which the browser derives
// from the key in the extension's manifest: the first 32 hex digits of the
// key's SHA-256, each written as a letter from a to p.
TEST(NativeHostInstallerExtension, TheIDsMatchTheExtensionsManifests) {
    const Json chromium = parseJson(fileContents(extensionSource / "chromium" / "manifest.json"));
    const auto key = base64Decode(chromium["key"].get<std::string>());
    ASSERT_TRUE(key);
    const auto digest = sha256(std::string_view(reinterpret_cast<const char*>(key->data()), key->size()));
    std::string id;
    for (std::size_t i = 0; i < 16; ++i) {
        id += static_cast<char>('a' + (digest[i] >> 4));
        id += static_cast<char>('a' + (digest[i] & 0xF));
    }
    EXPECT_EQ(id, NativeHostInstaller::chromiumExtensionID);

    const Json firefox = parseJson(fileContents(extensionSource / "firefox" / "manifest.json"));
    EXPECT_EQ(firefox["browser_specific_settings"]["gecko"]["id"], NativeHostInstaller::firefoxExtensionID);

    const std::string script = fileContents(extensionSource / "chromium" / "background.js");
    EXPECT_NE(script.find("\"" + std::string(NativeHostInstaller::hostName) + "\""), std::string::npos);
    EXPECT_EQ(fileContents(extensionSource / "firefox" / "background.js"), script);
}

// The steps a user follows name folders that exist in this layout too (the
// build tree, like an installation, keeps the extension among the
// resources), so a connect from a freshly built app can be followed.
TEST(NativeHostInstallerExtension, TheStepsNameTheExtensionFoldersOfThisLayout) {
    const auto folders = NativeHostInstaller::installed();
    for (const char* family : {"chromium", "firefox"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folders.extensions / family / "manifest.json"))
            << folders.extensions / family;
    }
}

// A running Chromium's own user-data folder, as the browser leaves it once it
// has taken it: its SingletonLock names the host and the browser's pid.
class RunningCopyFolders : public NativeHostInstallerTest {
  protected:
    static constexpr std::int32_t pid = 4242;

    std::filesystem::path heldFolder(const std::string& name, std::int32_t holder = pid) const {
        const auto folder = folder_ / name;
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::create_symlink("moor-" + std::to_string(holder), folder / "SingletonLock");
        return folder;
    }

    NativeHostInstaller::Copy copy(std::vector<std::string> switches) const {
        switches.insert(switches.begin(), "/usr/lib/chromium/chromium");
        return {pid, switches, folder_ / "work"};
    }

    static std::filesystem::path manifestIn(const std::filesystem::path& folder) {
        return folder / "NativeMessagingHosts" / "com.halvenmoor.bridge.json";
    }
};

TEST_F(RunningCopyFolders, TheSwitchIsReadAsTheBrowserReadsIt) {
    using Texts = std::vector<std::string>;
    struct Case {
        Texts arguments;
        Texts folders;
    };
    const std::vector<Case> cases = {
        {{"chromium"}, {}},
        {{"chromium", "--user-data-dir=/p/one"}, {"/p/one"}},
        {{"chromium", "-user-data-dir=/p/one"}, {"/p/one"}},
        {{"chromium", "--user-data-dir=rel/two", "https://x.test"}, {"rel/two"}},
        {{"chromium", "--user-data-dir=/p/one", "--incognito", "--user-data-dir=/p/two"},
         {"/p/two", "/p/one"}},
        {{"chromium", "--user-data-dir=/p/with space"}, {"/p/with space"}},
        {{"chromium", "--user-data-dir"}, {""}},
        {{"chromium", "--user-data-dir", "/p/one"}, {""}},
        {{"chromium", "--user-data-directory=/p/one"}, {}},
        {{"chromium", "--", "--user-data-dir=/p/one"}, {}},
        {{"--user-data-dir=/p/one"}, {}},
        {{"chromium", "--user-data-dir==/p/eq"}, {"=/p/eq"}},
        // Rewritten by the running browser into one line: a space may be
        // the value's own.
        {{"/usr/lib/chromium/chromium --headless=new --user-data-dir=/p/my own profile --no-first-run "
          "x.test"},
         {"/p/my", "/p/my own", "/p/my own profile"}},
        {{"chrome --user-data-dir=/a --user-data-dir=/b c"}, {"/b", "/b c", "/a"}},
        {{"chrome --user-data-dir=/a -- --user-data-dir=/b"}, {"/a"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.arguments.back());
        EXPECT_EQ(NativeHostInstaller::userDataArguments(test.arguments), test.folders);
    }
}

TEST_F(RunningCopyFolders, TheManifestGoesIntoTheFolderTheCopyHolds) {
    using Outcome = NativeHostInstaller::CopyResult::Outcome;
    const NativeHostInstaller installer(folders());
    std::filesystem::create_directories(folder_ / "work");
    const auto absolute = heldFolder("absolute");
    const auto relative = heldFolder("work/relative");
    const auto real = heldFolder("real");
    std::filesystem::create_symlink(real, folder_ / "linked");
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        std::filesystem::path written;
    };
    const std::vector<Case> cases = {
        {"absolute", {"--user-data-dir=" + absolute.string()}, absolute},
        {"relative to its working folder", {"--user-data-dir=relative"}, relative},
        {"with a trailing slash and a dot",
         {"-user-data-dir=" + (folder_ / "work/./relative/").string()},
         relative},
        {"through a link, into the real folder", {"--user-data-dir=" + (folder_ / "linked").string()}, real},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        std::filesystem::remove_all(test.written / "NativeMessagingHosts");
        const auto result = installer.connectCopy("org.chromium.Chromium", copy(test.switches));
        EXPECT_EQ(result.outcome, Outcome::written);
        EXPECT_EQ(result.failure, std::nullopt);
        EXPECT_EQ(result.folder, test.written);
        EXPECT_EQ(fileContents(manifestIn(test.written)), installer.chromiumManifest());
        EXPECT_EQ(fileMode(manifestIn(test.written)), 0600u);
        EXPECT_EQ(fileMode(test.written / "NativeMessagingHosts"), 0700u);
    }
    // A command line the browser rewrote into one line, its folder's name
    // holding spaces.
    const auto spaced = heldFolder("my own profile");
    const auto joined = installer.connectCopy("org.chromium.Chromium",
                                              {pid,
                                               {"/usr/lib/chromium/chromium --headless=new --user-data-dir=" +
                                                spaced.string() + " --no-first-run about:blank"},
                                               folder_ / "work"});
    EXPECT_EQ(joined.outcome, Outcome::written);
    EXPECT_EQ(joined.folder, spaced);
    EXPECT_EQ(fileContents(manifestIn(spaced)), installer.chromiumManifest());
    // A link stays a link: nothing was written beside it.
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "linked"));

    // Copies that read the browser's own folder, which connect() writes.
    for (const auto& switches : std::vector<std::vector<std::string>>{{}, {"--user-data-dir="}}) {
        EXPECT_EQ(installer.connectCopy("org.chromium.Chromium", copy(switches)).outcome,
                  Outcome::defaultFolder);
    }
    EXPECT_EQ(
        installer.connectCopy("org.mozilla.firefox", copy({"--user-data-dir=" + absolute.string()})).outcome,
        Outcome::defaultFolder);
}

TEST_F(RunningCopyFolders, WhatTheCommandLineNamesIsNeverWrittenUnlessItIsTheCopysOwnFolder) {
    using Outcome = NativeHostInstaller::CopyResult::Outcome;
    std::filesystem::create_directories(folder_ / "work");
    const auto other = heldFolder("other", pid + 1);
    const auto shared = heldFolder("shared");
    std::filesystem::permissions(shared, std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::add);
    const auto elsewhere = folder_ / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const auto linkedHosts = heldFolder("linkedHosts");
    std::filesystem::create_symlink(elsewhere, linkedHosts / "NativeMessagingHosts");
    const auto fileHosts = heldFolder("fileHosts");
    std::ofstream(fileHosts / "NativeMessagingHosts") << "not a folder";
    std::ofstream(folder_ / "file") << "not a folder";
    std::filesystem::create_symlink(elsewhere, folder_ / "toElsewhere");
    const auto mine = heldFolder("mine");

    using Refusal = NativeHostInstaller::Result::Failure::Refusal;
    const auto sharedHosts = heldFolder("sharedHosts");
    std::filesystem::create_directories(sharedHosts / "NativeMessagingHosts");
    std::filesystem::permissions(sharedHosts / "NativeMessagingHosts", std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        Outcome outcome;
        std::filesystem::path folder;
        Refusal refusal = Refusal::none; // why, in the user's terms, where the system's message won't do
    };
    const std::vector<Case> cases = {
        {"a folder not there yet",
         {"--user-data-dir=" + (folder_ / "missing").string()},
         Outcome::notYet,
         folder_ / "missing"},
        {"a folder another process holds", {"--user-data-dir=" + other.string()}, Outcome::notYet, other},
        {"a link to a folder no browser holds",
         {"--user-data-dir=" + (folder_ / "toElsewhere").string()},
         Outcome::notYet,
         elsewhere},
        {"a folder others may write to",
         {"--user-data-dir=" + shared.string()},
         Outcome::refused,
         shared,
         Refusal::othersCanWrite},
        {"hosts others may write to",
         {"--user-data-dir=" + sharedHosts.string()},
         Outcome::refused,
         sharedHosts / "NativeMessagingHosts",
         Refusal::othersCanWrite},
        {"hosts that are a link elsewhere",
         {"--user-data-dir=" + linkedHosts.string()},
         Outcome::refused,
         linkedHosts / "NativeMessagingHosts"},
        {"hosts that are a file",
         {"--user-data-dir=" + fileHosts.string()},
         Outcome::refused,
         fileHosts / "NativeMessagingHosts"},
        {"a file", {"--user-data-dir=" + (folder_ / "file").string()}, Outcome::notYet, folder_ / "file"},
        {"the root", {"--user-data-dir=/"}, Outcome::refused, "/", Refusal::root},
        {"the root by a long way", {"--user-data-dir=/../../"}, Outcome::refused, "/", Refusal::root},
        {"a name with a line break",
         {"--user-data-dir=" + mine.string() + "\n"},
         Outcome::refused,
         mine.string() + "\n"},
    };
    const NativeHostInstaller installer(folders());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto result = installer.connectCopy("org.chromium.Chromium", copy(test.switches));
        EXPECT_EQ(result.outcome, test.outcome);
        EXPECT_EQ(result.folder, test.folder);
        EXPECT_EQ(result.failure.has_value(), test.outcome == Outcome::refused);
        if (result.failure) {
            EXPECT_EQ(result.failure->kind, NativeHostInstaller::Result::Failure::Kind::profile);
            EXPECT_EQ(result.failure->path, test.folder);
            EXPECT_FALSE(result.failure->reason.empty());
            EXPECT_EQ(result.failure->refusal, test.refusal);
        }
    }
    // Nothing was made or written anywhere but where it already was.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
    EXPECT_TRUE(testing::folderNames(elsewhere).empty());
    EXPECT_EQ(testing::folderNames(other), std::vector<std::string>{"SingletonLock"});
    EXPECT_EQ(testing::folderNames(shared), std::vector<std::string>{"SingletonLock"});
    EXPECT_EQ(fileContents(fileHosts / "NativeMessagingHosts"), "not a folder");

    // A relative name with no working folder to start from.
    auto lost = copy({"--user-data-dir=mine"});
    lost.workingFolder.clear();
    EXPECT_EQ(installer.connectCopy("org.chromium.Chromium", lost).outcome, Outcome::refused);

    // A folder of another user's, as this installer sees it when it runs for someone else.
    auto foreign = folders();
    foreign.user += 1;
    const auto result = NativeHostInstaller(foreign).connectCopy("org.chromium.Chromium",
                                                                 copy({"--user-data-dir=" + mine.string()}));
    EXPECT_EQ(result.outcome, Outcome::refused);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->refusal, Refusal::notYours);
    EXPECT_EQ(testing::folderNames(mine), std::vector<std::string>{"SingletonLock"});
}

TEST_F(RunningCopyFolders, ACopysProfileFolderIsTheOneItHolds) {
    std::filesystem::create_directories(folder_ / "work");
    const auto absolute = heldFolder("absolute");
    const auto relative = heldFolder("work/relative");
    const auto other = heldFolder("other", pid + 1);
    const auto spaced = heldFolder("my own profile");
    const auto ownFolder = heldFolder("home/config/chromium");
    // Brave's own folder, taken by another process.
    heldFolder("home/config/BraveSoftware/Brave-Browser", pid + 1);
    struct Case {
        const char* what;
        std::string appID;
        std::vector<std::string> arguments;
        std::optional<std::filesystem::path> folder;
    };
    const std::vector<Case> cases = {
        {"absolute", "org.chromium.Chromium", {"chromium", "--user-data-dir=" + absolute.string()}, absolute},
        {"relative to its working folder",
         "org.chromium.Chromium",
         {"chromium", "--user-data-dir=relative"},
         relative},
        {"rewritten into one line, its name holding spaces",
         "org.chromium.Chromium",
         {"chromium --user-data-dir=" + spaced.string() + " --no-first-run about:blank"},
         spaced},
        {"none named: the browser's own", "org.chromium.Chromium", {"chromium"}, ownFolder},
        {"an empty name: the browser's own",
         "org.chromium.Chromium",
         {"chromium", "--user-data-dir="},
         ownFolder},
        {"the browser's own, held by another", "com.brave.Browser", {"brave"}, std::nullopt},
        {"one another process holds",
         "org.chromium.Chromium",
         {"chromium", "--user-data-dir=" + other.string()},
         std::nullopt},
        {"one not made yet",
         "org.chromium.Chromium",
         {"chromium", "--user-data-dir=" + (folder_ / "missing").string()},
         std::nullopt},
        {"a browser of another family", "org.mozilla.firefox", {"firefox"}, std::nullopt},
    };
    const NativeHostInstaller installer(folders());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(installer.profileFolder(test.appID, {pid, test.arguments, folder_ / "work"}), test.folder);
    }
}

TEST_F(NativeHostInstallerTest, ABrowserCountsAsConnectedOnceItsOwnFolderHoldsTheManifest) {
    const NativeHostInstaller installer(folders());
    EXPECT_FALSE(installer.isConnected("org.chromium.Chromium"));
    ASSERT_TRUE(installer.connect("org.chromium.Chromium"));
    EXPECT_TRUE(installer.isConnected("org.chromium.Chromium"));
    EXPECT_FALSE(installer.isConnected("com.google.Chrome"));
    EXPECT_FALSE(installer.isConnected("com.example.Unknown"));
    installer.disconnectAll();
    EXPECT_FALSE(installer.isConnected("org.chromium.Chromium"));
}

} // namespace
} // namespace halvenmoor
