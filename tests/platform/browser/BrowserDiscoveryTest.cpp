#include "platform/browser/BrowserDiscovery.h"

#include "platform/XdgInstalledApps.h"
#include "tests/platform/PlatformTestSupport.h"

namespace halvenmoor {

void PrintTo(const Browser& browser, std::ostream* out) {
    *out << browser.id << " \"" << browser.name << "\"";
}

namespace {

const std::string webTypes = "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n";

std::string entry(const std::string& name, const std::string& exec, const std::string& extra) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

std::string browserEntry(const std::string& name, const std::string& exec) {
    return entry(name, exec, webTypes + "Categories=Network;WebBrowser;\n");
}

// Application folders in a temporary folder, with real programs to run.
class BrowserDiscoveryTest : public ::testing::Test {
  protected:
    BrowserDiscoveryTest() {
        for (const char* program : {"bin/chromium", "bin/quill", "lib/firefox/firefox", "bin/viewer"})
            folder.copyProgram(testing::sleepProgram(), program);
        folder.write("lib/firefox/libxul.so", "");
    }

    InstalledBrowsers discover() {
        XdgInstalledApps apps{{folder / "applications"}, (folder / "bin").string()};
        return BrowserDiscovery::installedBrowsers(*apps.index(), "com.halvenmoor.app");
    }

    void write(const std::string& file, const std::string& text) {
        folder.write("applications/" + file, text);
    }

    testing::TempFolder folder;
};

TEST_F(BrowserDiscoveryTest, ListsReadableAndUnreadableBrowsersFromDesktopEntries) {
    write("chromium.desktop", browserEntry("Chromium", "chromium %U"));
    write("firefox-esr.desktop",
          browserEntry("Firefox ESR", (folder / "lib/firefox/firefox").string() + " %u"));
    write("gecko-thing.desktop", browserEntry("Gecko Thing", (folder / "lib/firefox/firefox").string()));
    // Opens https but calls itself no web browser, or opens no HTML.
    write("mail.desktop", entry("Mail", "viewer", webTypes));
    write("noHTML.desktop",
          entry("Links", "viewer",
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\nCategories=WebBrowser;\n"));
    // A browser that can't be read and is not Gecko is no browser it can act on.
    write("quill.desktop", browserEntry("Quill", "quill"));
    write("com.halvenmoor.app.desktop", browserEntry("Halven Moor", "viewer"));
    // Listed among the unreadable browsers although it opens no https address.
    write("org.torproject.torbrowser.desktop", entry("Tor", "viewer", ""));

    InstalledBrowsers found = discover();
    EXPECT_EQ(found.installed, (std::vector<Browser>{{"org.chromium.Chromium", "Chromium"}}));
    EXPECT_EQ(found.unsupported, (std::vector<Browser>{{"org.mozilla.firefox", "Firefox"},
                                                       {"gecko-thing", "Gecko Thing"},
                                                       {"org.torproject.torbrowser", "Tor Browser"}}));
}

TEST_F(BrowserDiscoveryTest, KnownBrowsersComeFirstInTheirOrder) {
    write("google-chrome.desktop", browserEntry("Google Chrome", "viewer"));
    write("brave-browser.desktop", browserEntry("Brave Web Browser", "viewer"));
    // Two entries of one browser: the first found, in the folder's search
    // order, is the one listed.
    write("chromium-browser.desktop", browserEntry("Chromium", "chromium"));
    write("chromium.desktop", browserEntry("Chromium Copy", "chromium"));
    EXPECT_EQ(discover().installed, (std::vector<Browser>{{"com.google.Chrome", "Chrome"},
                                                          {"com.brave.Browser", "Brave"},
                                                          {"org.chromium.Chromium", "Chromium"}}));
}

TEST(BrowserDiscovery, OrdersByRankThenByScalarValues) {
    std::vector<Browser> browsers{{"x.zeta", "beta"},  {"com.google.Chrome", "Chrome"},
                                  {"x.z", "Zeta"},     {"com.apple.Safari", "Safari"},
                                  {"x.e1", "e\u0301"}, {"x.f", "f"}};
    std::ranges::sort(browsers, BrowserDiscovery::browserOrder);
    std::vector<std::string> names;
    for (const auto& b : browsers)
        names.push_back(b.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Safari", "Chrome", "Zeta", "beta", "f", "e\u0301"}));
}

TEST(BrowserDiscovery, AcceptsOnlyIdentifiersSafeToWriteIntoAScript) {
    struct Case {
        std::string id;
        bool safe;
    };
    const std::vector<Case> cases{
        {"org.chromium.Chromium", true},
        {"a-b.9", true},
        {"", false},
        {std::string(155, 'a'), true},
        {std::string(156, 'a'), false},
        {"a_b", false},
        {"a\"b", false},
        {"a b", false},
        {"caf\u00e9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserDiscovery::isScriptSafe(c.id), c.safe) << c.id;
}

} // namespace
} // namespace halvenmoor
