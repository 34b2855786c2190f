#include "platform/browser/NativeHostInstaller.h"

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

} // namespace
} // namespace halvenmoor
