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
