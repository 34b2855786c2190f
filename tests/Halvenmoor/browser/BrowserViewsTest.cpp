#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserProtectionCard.h"
#include "Halvenmoor/browser/BrowserRows.h"
#include "Halvenmoor/browser/BrowserRowsContent.h"
#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/browser/ClosingBanner.h"
#include "Halvenmoor/browser/ClosingBannerContent.h"
#include "Halvenmoor/shell/SectionPage.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/Halvenmoor/browser/BrowserSamples.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using Access = BrowserBlocker::Access;

using testing::brave;
using testing::chrome;
using testing::chromium;
using testing::firefox;
const Browser tor{"org.torproject.torbrowser", "Tor Browser"};

const QString noneFound =
    QStringLiteral("No supported browser found. Use Chromium, Chrome, Brave, Edge, Opera or Vivaldi.");

// A row as a line of text: "name: status", "name: [title]" or "name: [title, disabled]", then the
// note and whether a divider is drawn.
std::string describe(const BrowserRowContent& row) {
    std::string text = (row.divider ? "| " : "") + row.browser.name + (row.connected ? " (on): " : ": ");
    if (row.status) {
        text += row.status->toStdString();
    }
    if (row.button) {
        text += "[" + row.button->title.toStdString() + (row.button->enabled ? "" : ", disabled") + "]";
    }
    if (row.note) {
        text += " / " + row.note->toStdString();
    }
    return text;
}

std::vector<std::string> describe(const BrowserRowsContent& content) {
    std::vector<std::string> lines;
    for (const auto& row : content.rows) {
        lines.push_back(describe(row));
    }
    if (content.noneFound) {
        lines.push_back(content.noneFound->toStdString());
    }
    if (content.unsupported) {
        lines.push_back("| " + content.unsupported->toStdString());
    }
    for (const auto& limit : content.limits) {
        lines.push_back("| " + limit.toStdString());
    }
    return lines;
}

TEST(BrowserRowsContentTest, ShowsEachBrowsersStateAndTheNotes) {
    struct Case {
        const char* what;
        BrowserViewState state;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"before the first look nothing shows", {}, {}},
        {"none found once looked", BrowserViewState{.checked = true}, {noneFound.toStdString()}},
        {"none found and one that can't be blocked",
         BrowserViewState{.unsupported = {firefox}, .checked = true},
         {noneFound.toStdString(), "| Firefox can't be blocked yet. Closed while something is locked."}},
        {"browsers that can't be blocked before the first look, still under a divider",
         BrowserViewState{.unsupported = {firefox, tor}},
         {"| Firefox and Tor Browser can't be blocked yet. Closed while something is locked."}},
        {"no entry counts as not asked yet; a refusal offers Fix, and says why once it quit",
         BrowserViewState{
             .installed = {chrome, chromium}, .access = {{chromium.id, Access::denied}}, .checked = true},
         {"Google Chrome: [Connect]",
          "| Chromium: [Fix] / It wasn't connected when it last ran. Start it, then press Fix."}},
        {"a connected browser tells whether it runs, and hides a stored note",
         BrowserViewState{.installed = {chrome, chromium},
                          .access = {{chrome.id, Access::connected}, {chromium.id, Access::connected}},
                          .running = {chromium.id},
                          .notes = {{chrome.id, QStringLiteral("Google Chrome didn't answer. Try again.")}},
                          .checked = true},
         {"Google Chrome (on): Not running", "| Chromium (on): Connected"}},
        {"a note shows under a browser that isn't connected",
         BrowserViewState{.installed = {chrome},
                          .access = {{chrome.id, Access::needsPermission}},
                          .notes = {{chrome.id, QStringLiteral("Google Chrome didn't answer. Try again.")}},
                          .checked = true},
         {"Google Chrome: [Connect] / Google Chrome didn't answer. Try again."}},
        {"while one connects, every button is disabled and only its own reads Asking…",
         BrowserViewState{.installed = {chrome, chromium, brave},
                          .access = {{chromium.id, Access::denied}},
                          .connecting = brave.id,
                          .checked = true},
         {"Google Chrome: [Connect, disabled]",
          "| Chromium: [Fix, disabled] / It wasn't connected when it last ran. Start it, then press Fix.",
          "| Brave: [Asking…, disabled]"}},
        {"rows and the note of browsers that can't be blocked",
         BrowserViewState{.installed = {chrome}, .unsupported = {firefox}, .checked = true},
         {"Google Chrome: [Connect]", "| Firefox can't be blocked yet. Closed while something is locked."}},
        {"why a browser can't be read says more than how its last connect went; connecting a sandbox "
         "helps nothing, so no button",
         BrowserViewState{.installed = {chrome},
                          .access = {{chrome.id, Access::denied}},
                          .notes = {{chrome.id, QStringLiteral("Google Chrome didn't answer. Try again.")}},
                          .checked = true,
                          .limits = {{chrome, BrowserBlocker::Limit::flatpak}}},
         {"Google Chrome:  / Google Chrome runs as a Flatpak, whose sandbox keeps Halven Moor's "
          "extension out, so it's closed while something is locked. Install it from your system's packages "
          "to connect it."}},
        {"a browser whose extension reads only its normal windows is connected, with the fix for them",
         BrowserViewState{.installed = {chrome},
                          .access = {{chrome.id, Access::denied}},
                          .running = {chrome.id},
                          .checked = true,
                          .limits = {{chrome, BrowserBlocker::Limit::privateWindows}}},
         {"Google Chrome (on): [Allow in Incognito] / Google Chrome keeps its private windows from Halven "
          "Moor. Open the extension's details and turn on Allow in Incognito."}},
        {"a sandboxed browser that isn't installed has a note of its own",
         BrowserViewState{.installed = {chrome},
                          .access = {{chrome.id, Access::connected}},
                          .running = {chrome.id},
                          .checked = true,
                          .limits = {{chromium, BrowserBlocker::Limit::flatpak}}},
         {"Google Chrome (on): Connected",
          "| Chromium runs as a Flatpak, whose sandbox keeps Halven Moor's extension out, so it's closed "
          "while "
          "something is locked. Install it from your system's packages to connect it."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(BrowserRowsContent::of(c.state)), c.expected) << c.what;
    }
}

// A row gives the account its browser's copies give everywhere else: which
// copy, what it lacks, and the button of the fix that applies; after the
// browser quit, why it still isn't connected.
TEST(BrowserRowsContentTest, AccountsOfCopiesAndTheFixesThatApply) {
    using Lacks = BrowserClosingCopy::Lacks;
    struct Case {
        const char* what;
        BrowserViewState state;
        std::vector<std::string> expected;
    };
    auto running = [](BrowserAccount account, Access access) {
        return BrowserViewState{.installed = {account.browser},
                                .access = {{account.browser.id, access}},
                                .running = {account.browser.id},
                                .notes = {{account.browser.id, QStringLiteral("A stored hint.")}},
                                .checked = true,
                                .accounts = {account}};
    };
    const std::vector<Case> cases{
        {"a copy whose folder was left alone: why, and Try again, not Connect",
         running(testing::folderLeftAlone().account(), Access::denied),
         {"Chromium: [Try again] / Other users can write to the folder /srv/shared/chromium-work, so Halven "
          "Moor won't write to it. Remove their write access (for example with chmod go-w), then press "
          "Try again."}},
        {"a second copy without the extension, by its folder",
         running(testing::secondCopyUnconnected().account(), Access::denied),
         {"Chromium: [Fix] / Its copy with the profile /tmp/chromium-work isn't connected: add Halven Moor's "
          "extension there."}},
        {"a second copy that hides its private windows, by its folder",
         running(testing::secondCopyHidesPrivateWindows().account(), Access::denied),
         {"Google Chrome (on): [Allow in Incognito] / Its copy with the profile /home/sam/work-profile keeps "
          "its private windows from Halven Moor. Open the extension's details there and turn on Allow in "
          "Incognito."}},
        {"the one copy without the extension: its button says it, the stored hint says more",
         running({chromium, {{"/home/sam/.config/chromium", Lacks::extension}}, 1}, Access::denied),
         {"Chromium: [Fix] / A stored hint."}},
        {"quit while its private windows were hidden",
         BrowserViewState{.installed = {chromium},
                          .access = {{chromium.id, Access::denied}},
                          .checked = true,
                          .lastAccounts = {{chromium.id, {chromium, {{"", Lacks::privateWindows}}, 1}}}},
         {"Chromium: [Fix] / When it last ran, it kept its private windows from Halven Moor. Turn on Allow "
          "in Incognito in its extension's details."}},
        {"quit with a copy whose folder was left alone",
         BrowserViewState{.installed = {chromium},
                          .access = {{chromium.id, Access::denied}},
                          .checked = true,
                          .lastAccounts = {{chromium.id, testing::folderLeftAlone().account()}}},
         {"Chromium: [Fix] / When it last ran, Halven Moor left its profile folder /srv/shared/chromium-work "
          "alone."}},
        {"quit with a second copy unconnected",
         BrowserViewState{.installed = {chromium},
                          .access = {{chromium.id, Access::denied}},
                          .checked = true,
                          .lastAccounts = {{chromium.id, testing::secondCopyUnconnected().account()}}},
         {"Chromium: [Fix] / When it last ran, its copy with the profile /tmp/chromium-work wasn't "
          "connected. Start it, then press Fix."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(BrowserRowsContent::of(c.state)), c.expected) << c.what;
    }
}

TEST(BrowserRowsContentTest, LooksItsTextsUpInTheLanguage) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const BrowserViewState state{.installed = {chrome, chromium},
                                 .access = {{chrome.id, Access::connected}},
                                 .running = {chrome.id},
                                 .checked = true};
    const auto content = BrowserRowsContent::of(state);
    ASSERT_EQ(content.rows.size(), 2U);
    EXPECT_EQ(content.rows[0].status, QStringLiteral("موصول"));
    EXPECT_EQ(content.rows[1].button->title, QStringLiteral("توصيل"));
    EXPECT_EQ(
        BrowserRowsContent::of(BrowserViewState{.checked = true}).noneFound,
        QStringLiteral("لم يُعثر على متصفح مدعوم. استخدم Chromium أو Chrome أو Brave أو Edge أو Opera أو "
                       "Vivaldi."));
}

// With none found, the note names the browsers this app can connect here,
// and no other.
TEST(BrowserRowsContentTest, NamesTheBrowsersItCanConnectWhenNoneIsFound) {
    for (const auto language : {AppLanguage::Choice::english, AppLanguage::Choice::arabic}) {
        testing::LanguageScope scope(language);
        const QString note = *BrowserRowsContent::of(BrowserViewState{.checked = true}).noneFound;
        EXPECT_TRUE(note.contains(QStringLiteral("Chromium"))) << note.toStdString();
        EXPECT_TRUE(BrowserDiscovery::isConnectable(testing::chromiumID));
        for (const Browser& known : BrowserDiscovery::knownBrowsers()) {
            EXPECT_EQ(note.contains(QString::fromStdString(known.name)),
                      BrowserDiscovery::isConnectable(known.id))
                << known.name << ": " << note.toStdString();
        }
    }
}

BrowserBlocker::Closing closing(const Browser& browser, long long seconds, bool canConnect) {
    return BrowserBlocker::Closing{browser, seconds, canConnect};
}

TEST(ClosingBannerContentTest, ShowsTheBrowserThatClosesSoonest) {
    EXPECT_FALSE(ClosingBannerContent::of({}));

    const BrowserViewState twoBrowsers{.closing = {closing(chrome, 9, true), closing(firefox, 4, false)}};
    const auto soonest = ClosingBannerContent::of(twoBrowsers);
    ASSERT_TRUE(soonest);
    EXPECT_EQ(soonest->browser, firefox);
    EXPECT_EQ(soonest->headline, QStringLiteral("Firefox closes in 4 seconds"));
    EXPECT_EQ(soonest->detail, QStringLiteral("Halven Moor can't read it. Use a connected browser."));
    EXPECT_FALSE(soonest->button) << "connecting it would not help";

    const BrowserViewState tie{.closing = {closing(chrome, 4, true), closing(chromium, 4, true)}};
    const auto first = ClosingBannerContent::of(tie);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->browser, chrome);
    EXPECT_EQ(first->detail, QStringLiteral("Connect it to keep using it."));
    EXPECT_EQ(first->button, (BrowserConnectButton{QStringLiteral("Connect"), true}));

    const BrowserViewState oneSecond{.closing = {closing(chrome, 1, true)}};
    EXPECT_EQ(ClosingBannerContent::of(oneSecond)->headline,
              QStringLiteral("Google Chrome closes in 1 second"));
}

// The banner gives the row's account: what is missing and which copy
// closes, and the button of the fix that applies, never merely "Connect".
TEST(ClosingBannerContentTest, SaysWhatIsMissingAndWhichCopyCloses) {
    const auto hidden = ClosingBannerContent::of({.closing = {testing::privateWindowsHidden(12)}});
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->headline, QStringLiteral("Chromium closes in 12 seconds"));
    EXPECT_EQ(hidden->detail, QStringLiteral("It's connected, but not in private windows. Turn on Allow in "
                                             "Incognito in its extension's details."));
    EXPECT_EQ(hidden->button, (BrowserConnectButton{QStringLiteral("Allow in Incognito"), true}));

    const auto second = ClosingBannerContent::of({.closing = {testing::secondCopyUnconnected(12)}});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->detail, QStringLiteral("Its copy with the profile /tmp/chromium-work closes: "
                                             "Halven Moor's extension isn't connected there. Connect it to "
                                             "keep that copy."));
    EXPECT_EQ(second->button, (BrowserConnectButton{QStringLiteral("Connect"), true}));

    // A copy whose folder was left alone: why, and trying again once it is
    // put right; adding the extension there wouldn't help.
    const auto leftAlone = ClosingBannerContent::of({.closing = {testing::folderLeftAlone(12)}});
    ASSERT_TRUE(leftAlone);
    EXPECT_EQ(
        leftAlone->detail,
        QStringLiteral("Its copy with the profile /srv/shared/chromium-work closes. Other users can write "
                       "to the folder /srv/shared/chromium-work, so Halven Moor won't write to it. Remove "
                       "their write access (for example with chmod go-w), then press Try again."));
    EXPECT_EQ(leftAlone->button, (BrowserConnectButton{QStringLiteral("Try again"), true}));
}

TEST(ClosingBannerContentTest, ItsButtonFollowsTheConnectUnderWay) {
    // A browser refused before is still offered Connect here, not Fix.
    BrowserViewState state{.access = {{chrome.id, Access::denied}}, .closing = {closing(chrome, 30, true)}};
    EXPECT_EQ(ClosingBannerContent::of(state)->button,
              (BrowserConnectButton{QStringLiteral("Connect"), true}));
    state.connecting = chrome.id;
    EXPECT_EQ(ClosingBannerContent::of(state)->button,
              (BrowserConnectButton{QStringLiteral("Asking…"), false}));
    state.connecting = chromium.id;
    EXPECT_EQ(ClosingBannerContent::of(state)->button,
              (BrowserConnectButton{QStringLiteral("Connect"), false}));
}

TEST(ClosingBannerContentTest, ArabicCountsInLatinDigitsWithTheRightPluralForm) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const BrowserViewState state{.closing = {closing(chrome, 4, true)}};
    const QString headline = ClosingBannerContent::of(state)->headline;
    EXPECT_TRUE(headline.contains(QStringLiteral("4 ثوانٍ"))) << headline.toStdString();
    EXPECT_TRUE(headline.contains(QStringLiteral("Google Chrome"))) << headline.toStdString();
}

// The views over a source the test sets, recording what they ask to connect.
class BrowserViewsTest : public ::testing::Test {
  protected:
    BrowserViewSource source{{}, [this](const Browser& browser) { connects.push_back(browser.id); }};
    std::vector<std::string> connects;
};

TEST_F(BrowserViewsTest, RowsConnectTheirBrowserAndFollowTheSource) {
    source.setState({.installed = {chrome, chromium}, .checked = true});
    BrowserRows rows(source);
    ASSERT_EQ(rows.rows().size(), 2U);
    BrowserRow* second = rows.rows()[1];
    second->button()->click();
    EXPECT_EQ(connects, std::vector<std::string>{chromium.id});

    // The blocker answers by holding the browser as connecting: the same
    // rows change their buttons in place.
    source.setState({.installed = {chrome, chromium}, .connecting = chromium.id, .checked = true});
    ASSERT_EQ(rows.rows()[1], second);
    EXPECT_EQ(second->button()->text(), QStringLiteral("Asking…"));
    EXPECT_FALSE(second->button()->isEnabled());
    EXPECT_FALSE(rows.rows()[0]->button()->isEnabled());

    // Connected: the button gives way to the state.
    source.setState({.installed = {chrome, chromium},
                     .access = {{chromium.id, Access::connected}},
                     .running = {chromium.id},
                     .checked = true});
    EXPECT_TRUE(second->button()->isHidden());
    EXPECT_EQ(second->statusLabel()->text(), QStringLiteral("Connected"));

    // Another list of browsers makes new rows; no note while browsers exist.
    source.setState({.installed = {brave}, .unsupported = {firefox}, .checked = true});
    QCoreApplication::processEvents();
    ASSERT_EQ(rows.rows().size(), 1U);
    EXPECT_EQ(rows.rows()[0]->content().browser, brave);
    EXPECT_TRUE(rows.noneFoundNote()->isHidden());
    EXPECT_FALSE(rows.unsupportedNote()->isHidden());
    rows.rows()[0]->button()->click();
    EXPECT_EQ(connects, (std::vector<std::string>{chromium.id, brave.id}));
}

// On a page, as the app places it, the card is as tall as its wrapping
// texts need at its width: no row is squeezed below its 46 points.
TEST_F(BrowserViewsTest, TheCardOnAPageKeepsItsRowsWhole) {
    source.setState({.installed = {chrome, chromium},
                     .unsupported = {firefox, tor},
                     .notes = {{chrome.id, QStringLiteral("In System Settings, turn on Google Chrome under "
                                                          "Halven Moor, then come back.")}},
                     .checked = true});
    SectionPage page(AppSection::home);
    auto* card = new BrowserProtectionCard(source);
    card->setFixedWidth(290);
    page.addContent(card);
    page.resize(900, 700);
    page.show();
    QCoreApplication::processEvents();
    for (BrowserRow* row : card->rows()->rows()) {
        EXPECT_GE(row->button()->parentWidget()->height(), 46) << row->content().browser.name;
        EXPECT_EQ(row->button()->height(), 34) << row->content().browser.name;
    }
    BrowserNote* note = card->rows()->unsupportedNote();
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
}

TEST_F(BrowserViewsTest, RowsFollowTheLanguage) {
    source.setState({.installed = {chrome}, .checked = true});
    BrowserProtectionCard card(source);
    BrowserRow* row = card.rows()->rows().at(0);
    EXPECT_EQ(row->button()->text(), QStringLiteral("Connect"));
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    EXPECT_EQ(card.rows()->rows().at(0)->button()->text(), QStringLiteral("توصيل"));
}

TEST_F(BrowserViewsTest, BannerShowsOnlyWhileABrowserIsClosing) {
    ClosingBanner banner(source);
    EXPECT_TRUE(banner.isHidden());

    source.setState({.closing = {closing(chrome, 60, true)}});
    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(banner.headline()->text(), QStringLiteral("Google Chrome closes in 60 seconds"));
    banner.button()->click();
    EXPECT_EQ(connects, std::vector<std::string>{chrome.id});

    // The countdown moves only as the source counts down.
    source.setState({.closing = {closing(chrome, 59, true), closing(firefox, 12, false)}});
    EXPECT_EQ(banner.headline()->text(), QStringLiteral("Firefox closes in 12 seconds"));
    EXPECT_TRUE(banner.button()->isHidden());

    source.setState({.closing = {testing::privateWindowsHidden(40), testing::secondCopyUnconnected(30)}});
    EXPECT_EQ(banner.headline()->text(), QStringLiteral("Chromium closes in 30 seconds"));
    EXPECT_TRUE(banner.detail()->text().contains(QStringLiteral("/tmp/chromium-work")))
        << banner.detail()->text().toStdString();

    source.setState({});
    EXPECT_TRUE(banner.isHidden());
}

// The source over a real blocker: what the blocker finds and does reaches the
// views, and the views' Connect reaches the blocker.
TEST(BrowserViewSourceTest, FollowsTheBlockerAndConnectsThroughIt) {
    QTemporaryDir folder;
    QSettings defaults(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    std::function<void()> finishConnect;
    BrowserBlocker::Services services;
    services.defaults = &defaults;
    services.discover = [] { return InstalledBrowsers{{chrome, chromium}, {firefox}}; };
    services.connectAction = [&](const Browser&, std::function<void()> done) {
        finishConnect = std::move(done);
    };
    services.probeWait = std::chrono::milliseconds(1);
    services.connectRetry = std::chrono::milliseconds(1);
    BrowserBlocker blocker(std::move(services));
    std::unique_ptr<BrowserViewSource> source(BrowserViewSource::following(blocker));
    int announced = 0;
    QObject::connect(source.get(), &BrowserViewSource::changed, [&] { ++announced; });
    BrowserRows rows(*source);

    bool scanned = false;
    blocker.scan([&] { scanned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanned; }, 10000));
    EXPECT_GT(announced, 0);
    EXPECT_EQ(source->state(), BrowserViewState::of(blocker));
    ASSERT_EQ(rows.rows().size(), 2U);
    EXPECT_EQ(rows.unsupportedNote()->text(),
              QStringLiteral("Firefox can't be blocked yet. Closed while something is locked."));

    rows.rows()[1]->button()->click();
    ASSERT_TRUE(finishConnect) << "the blocker's connect action ran";
    EXPECT_EQ(source->state().connecting, chromium.id);
    EXPECT_EQ(rows.rows()[1]->button()->text(), QStringLiteral("Asking…"));
    EXPECT_FALSE(rows.rows()[0]->button()->isEnabled());
}

} // namespace
} // namespace halvenmoor
