#include "Halvenmoor/browser/BrowserStatusLine.h"

#include <gtest/gtest.h>

#include "tests/Halvenmoor/browser/BrowserSamples.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using Access = BrowserBlocker::Access;
using Limit = BrowserBlocker::Limit;
using testing::brave;
using testing::chrome;
using testing::chromium;

// Chromium's extension reads its normal windows but not its private ones,
// while websites are locked: the blocker counts it as not connected.
BrowserStatusInputs normalWindowsOnly() {
    return BrowserStatusInputs{.checked = true,
                               .hasSiteRules = true,
                               .anyConnected = true,
                               .closesUnconnected = true,
                               .blockPageUp = true,
                               .installed = {chromium, chrome},
                               .access = {{chromium.id, Access::denied}},
                               .running = {chromium.id},
                               .limits = {{chromium, Limit::privateWindows}}};
}

// Chromium connected and running, Chrome and Brave running without their
// extension.
BrowserStatusInputs twoUnconnected(bool locked) {
    return BrowserStatusInputs{.checked = true,
                               .hasSiteRules = true,
                               .anyConnected = true,
                               .closesUnconnected = locked,
                               .blockPageUp = true,
                               .installed = {chrome, chromium, brave},
                               .access = {{chromium.id, Access::connected}, {chrome.id, Access::denied}},
                               .running = {chrome.id, chromium.id, brave.id}};
}

TEST(BrowserStatusLineTest, SaysWhatIsBlockedWhereAndWhatHappensToABrowserThatIsntConnected) {
    struct Case {
        const char* what;
        BrowserStatusInputs inputs;
        std::optional<QString> line;
    };
    auto with = [](BrowserStatusInputs inputs, auto change) {
        change(inputs);
        return inputs;
    };
    // Nothing connected: Chromium was closed by the countdown and its
    // access stays refused.
    const BrowserStatusInputs noneConnected{.checked = true,
                                            .hasSiteRules = true,
                                            .anyConnected = false,
                                            .closesUnconnected = false,
                                            .blockPageUp = true,
                                            .installed = {chromium},
                                            .access = {{chromium.id, Access::denied}}};
    const std::vector<Case> cases{
        {"before the first look for browsers", with(noneConnected, [](auto& i) { i.checked = false; }),
         std::nullopt},
        {"nothing blocks websites", with(noneConnected, [](auto& i) { i.hasSiteRules = false; }),
         std::nullopt},
        {"none connected and nothing locked: websites go unblocked", noneConnected,
         QStringLiteral("No browser is connected, so websites aren't blocked.")},
        {"none connected while websites are locked: every browser that opens is closed",
         with(noneConnected, [](auto& i) { i.closesUnconnected = true; }),
         QStringLiteral("No browser is connected, so Halven Moor closes any browser that opens while "
                        "websites are locked.")},
        {"none connected and the block page down: no browser comes first",
         with(noneConnected, [](auto& i) { i.blockPageUp = false; }),
         QStringLiteral("No browser is connected, so websites aren't blocked.")},
        {"connected for normal windows only while websites are locked", normalWindowsOnly(),
         QStringLiteral("Chromium is connected, but not in private windows, so Halven Moor closes it while "
                        "websites are locked.")},
        {"two of them",
         with(normalWindowsOnly(),
              [](auto& i) {
                  i.access[chrome.id] = Access::denied;
                  i.running.insert(chrome.id);
                  i.limits.push_back({chrome, Limit::privateWindows});
              }),
         QStringLiteral("Chromium and Google Chrome are connected, but not in private windows, so Halven "
                        "Moor closes them while websites are locked.")},
        {"one connected for normal windows only, one not at all",
         with(normalWindowsOnly(), [](auto& i) { i.running.insert(chrome.id); }),
         QStringLiteral("Chromium is connected, but not in private windows, so Halven Moor closes it while "
                        "websites are locked. Google Chrome isn't connected, so Halven Moor closes it while "
                        "websites are locked.")},
        {"the block page down", with(normalWindowsOnly(), [](auto& i) { i.blockPageUp = false; }),
         QStringLiteral(
             "The block page couldn't start, so blocked sites open as blank pages. Reopen Halven Moor.")},
        {"running browsers that aren't connected, nothing locked", twoUnconnected(false),
         QStringLiteral("Google Chrome and Brave aren't connected, so websites aren't blocked there.")},
        {"running browsers that aren't connected, websites locked", twoUnconnected(true),
         QStringLiteral("Google Chrome and Brave aren't connected, so Halven Moor closes them while websites "
                        "are locked.")},
        {"one running browser that isn't connected, websites locked",
         with(twoUnconnected(true), [](auto& i) { i.running.erase(brave.id); }),
         QStringLiteral(
             "Google Chrome isn't connected, so Halven Moor closes it while websites are locked.")},
        {"browsers that aren't connected but don't run say nothing",
         with(twoUnconnected(true), [](auto& i) { i.running = {chromium.id}; }), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browserStatusLine(c.inputs), c.line) << c.what;
    }
}

// A browser that runs in several copies, some read: the line names the
// copies that aren't by their folders, and says a folder left alone is why.
TEST(BrowserStatusLineTest, NamesTheCopiesThatArentReadAndWhy) {
    using Lacks = BrowserClosingCopy::Lacks;
    struct Case {
        const char* what;
        BrowserAccount account;
        bool locked;
        QString line;
    };
    auto hasFolder = [](BrowserAccount account, std::size_t copies) {
        account.runningCopies = copies;
        return account;
    };
    const std::vector<Case> cases{
        {"a second copy without the extension, locked", testing::secondCopyUnconnected().account(), true,
         QStringLiteral("Chromium isn't connected in its copy with the profile /tmp/chromium-work, so Halven "
                        "Moor closes that copy while websites are locked.")},
        {"a second copy without the extension, unlocked", testing::secondCopyUnconnected().account(), false,
         QStringLiteral(
             "Chromium isn't connected in its copy with the profile /tmp/chromium-work, so websites "
             "aren't blocked there.")},
        {"a second copy whose folder was left alone", testing::folderLeftAlone().account(), true,
         QStringLiteral("Chromium can't be connected in its copy with the profile /srv/shared/chromium-work, "
                        "whose folder Halven Moor left alone, so Halven Moor closes that copy while websites "
                        "are locked.")},
        {"its only copy's folder left alone", hasFolder(testing::folderLeftAlone().account(), 1), true,
         QStringLiteral(
             "Chromium can't be connected with the profile /srv/shared/chromium-work, whose folder "
             "Halven Moor left alone, so Halven Moor closes it while websites are locked.")},
        {"a second copy that hides its private windows", testing::secondCopyHidesPrivateWindows().account(),
         true,
         QStringLiteral(
             "Google Chrome is connected, but not in private windows in its copy with the profile "
             "/home/sam/work-profile, so Halven Moor closes that copy while websites are locked.")},
        {"its only copy without the extension: the browser itself",
         {chromium, {{"/home/sam/.config/chromium", Lacks::extension}}, 1},
         true,
         QStringLiteral("Chromium isn't connected, so Halven Moor closes it while websites are locked.")},
    };
    for (const Case& c : cases) {
        const BrowserStatusInputs inputs{.checked = true,
                                         .hasSiteRules = true,
                                         .anyConnected = true,
                                         .closesUnconnected = c.locked,
                                         .blockPageUp = true,
                                         .installed = {c.account.browser},
                                         .access = {{c.account.browser.id, Access::denied}},
                                         .running = {c.account.browser.id},
                                         .accounts = {c.account}};
        EXPECT_EQ(browserStatusLine(inputs), c.line) << c.what;
    }
}

// The line under a closing browser's headline: what it lacks, in the
// status line's words, and, of several copies, the ones that close.
TEST(BrowserClosingDetailTest, SaysWhatIsMissingAndWhichCopiesClose) {
    using Lacks = BrowserClosingCopy::Lacks;
    struct Case {
        const char* what;
        BrowserBlocker::Closing closing;
        QString detail;
    };
    const QString connectIt = QStringLiteral("Connect it to keep using it.");
    const QString privateWindows = QStringLiteral(
        "It's connected, but not in private windows. Turn on Allow in Incognito in its extension's details.");
    const std::vector<Case> cases{
        {"nothing known of its copies", {chrome, 30, true}, connectIt},
        {"one copy without its extension",
         {chrome, 30, true, {{"/home/sam/.config/google-chrome", Lacks::extension}}, 1},
         connectIt},
        {"one copy that doesn't see private windows", testing::privateWindowsHidden(), privateWindows},
        {"a browser that can't be read",
         {brave, 30, false, {{"", Lacks::sandbox}}, 1},
         QStringLiteral("Halven Moor can't read it. Use a connected browser.")},
        {"a second copy without its extension", testing::secondCopyUnconnected(),
         QStringLiteral("Its copy with the profile /tmp/chromium-work closes: Halven Moor's extension isn't "
                        "connected there. Connect it to keep that copy.")},
        {"a second copy that doesn't see private windows",
         {chromium, 30, true, {{"/tmp/chromium-work", Lacks::privateWindows}}, 2},
         QStringLiteral(
             "Its copy with the profile /tmp/chromium-work closes: it's connected, but not in private "
             "windows. Turn on Allow in Incognito there.")},
        {"two of three copies without their extension",
         {chromium, 30, true, {{"/tmp/a", Lacks::extension}, {"/tmp/b", Lacks::extension}}, 3},
         QStringLiteral("Its copies with the profiles /tmp/a and /tmp/b close: Halven Moor's extension isn't "
                        "connected there. Connect it to keep those copies.")},
        {"two copies that don't see private windows",
         {chromium, 30, true, {{"/tmp/a", Lacks::privateWindows}, {"/tmp/b", Lacks::privateWindows}}, 2},
         QStringLiteral("Its copies with the profiles /tmp/a and /tmp/b close: they're connected, but not in "
                        "private windows. Turn on Allow in Incognito there.")},
        {"one copy of each",
         {chromium, 30, true, {{"/tmp/a", Lacks::privateWindows}, {"/tmp/b", Lacks::extension}}, 2},
         QStringLiteral(
             "Its copy with the profile /tmp/b closes: Halven Moor's extension isn't connected there. "
             "Connect it to keep that copy. Its copy with the profile /tmp/a closes: it's connected, "
             "but not in private windows. Turn on Allow in Incognito there.")},
        {"a second copy whose folder isn't known",
         {chromium, 30, true, {{"", Lacks::privateWindows}}, 2},
         privateWindows},
        {"its only copy's folder left alone: why, and what helps",
         {chromium, 30, true, testing::folderLeftAlone().copies, 1},
         QStringLiteral(
             "Other users can write to the folder /srv/shared/chromium-work, so Halven Moor won't "
             "write to it. Remove their write access (for example with chmod go-w), then press Try "
             "again.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browserClosingDetail(c.closing), c.detail) << c.what;
    }
}

// The island's few words: the same account, each folder by its own name.
TEST(BrowserClosingDetailTest, TheIslandsWordsAreBriefButSayTheSame) {
    using Lacks = BrowserClosingCopy::Lacks;
    struct Case {
        const char* what;
        BrowserBlocker::Closing closing;
        QString detail;
    };
    const std::vector<Case> cases{
        {"one copy without its extension",
         {chrome, 30, true, {{"/home/sam/.config/google-chrome", Lacks::extension}}, 1},
         QStringLiteral("Connect it to keep using it.")},
        {"one copy that doesn't see private windows", testing::privateWindowsHidden(),
         QStringLiteral("Its extension needs Allow in Incognito.")},
        {"a browser that can't be read",
         {brave, 30, false, {{"", Lacks::sandbox}}, 1},
         QStringLiteral("Halven Moor can't read it. Use a connected browser.")},
        {"a second copy without its extension", testing::secondCopyUnconnected(),
         QStringLiteral("Its copy in chromium-\u2060work lacks Halven Moor's extension.")},
        {"two of three copies without their extension",
         {chromium, 30, true, {{"/tmp/a", Lacks::extension}, {"/home/sam/b/", Lacks::extension}}, 3},
         QStringLiteral("Its copies in a and /home/sam/b/ lack Halven Moor's extension.")},
        {"one copy of each",
         {chromium, 30, true, {{"/tmp/a", Lacks::privateWindows}, {"/tmp/b", Lacks::extension}}, 2},
         QStringLiteral(
             "Its copy in b lacks Halven Moor's extension. Its copy in a needs Allow in Incognito.")},
        {"two copies that don't see private windows",
         {chromium, 30, true, {{"/tmp/a", Lacks::privateWindows}, {"/tmp/b", Lacks::privateWindows}}, 2},
         QStringLiteral("Its copies in a and b need Allow in Incognito.")},
        {"its only copy's folder left alone",
         {chromium, 30, true, testing::folderLeftAlone().copies, 1},
         QStringLiteral("Halven Moor left its profile folder alone.")},
        {"a second copy's folder left alone", testing::folderLeftAlone(),
         QStringLiteral("Halven Moor left the folder of its copy in chromium-\u2060work alone.")},
        // Each name stays on one line.
        {"a folder named with a space and a hyphen",
         {chromium, 30, true, {{"/tmp/my work-profile", Lacks::privateWindows}}, 2},
         QStringLiteral("Its copy in my\u00a0work-\u2060profile needs Allow in Incognito.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(browserClosingDetail(c.closing, ClosingWording::brief), c.detail) << c.what;
    }
}

TEST(BrowserClosingDetailTest, ArabicKeepsEachFolderLeftToRight) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    using Lacks = BrowserClosingCopy::Lacks;
    const QString detail = browserClosingDetail(
        {chromium, 30, true, {{"/tmp/a", Lacks::extension}, {"/tmp/b", Lacks::extension}}, 3});
    EXPECT_TRUE(detail.contains(QStringLiteral("\u2068/tmp/a\u2069"))) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("\u2068/tmp/b\u2069"))) << detail.toStdString();
    EXPECT_TRUE(detail.isRightToLeft());
    EXPECT_EQ(browserClosingDetail(testing::privateWindowsHidden()),
              QStringLiteral("هو موصول، لكن ليس في النوافذ الخاصة. شغّل «السماح في وضع التصفح المتخفي» في "
                             "تفاصيل إضافته."));
}

TEST(BrowserStatusLineTest, ArabicNamesTheBrowserInsideARightToLeftSentence) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const auto line = browserStatusLine(normalWindowsOnly());
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->contains(QStringLiteral("\u2068Chromium\u2069"))) << line->toStdString();
    EXPECT_TRUE(line->contains(QStringLiteral("النوافذ الخاصة"))) << line->toStdString();
    EXPECT_TRUE(line->isRightToLeft());
}

} // namespace
} // namespace halvenmoor
