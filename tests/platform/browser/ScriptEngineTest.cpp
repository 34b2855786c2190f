#include "platform/browser/ScriptEngine.h"

#include <gtest/gtest.h>

#include "platform/browser/ScriptThread.h"
#include "tests/support/Chromium.h"
#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

using testing::chromiumID;

BrowserWindow window(std::int64_t id, std::vector<std::string> urls, bool incognito = false) {
    return {id, incognito, incognito ? "incognito" : "normal", std::move(urls)};
}

class ScriptEngineTest : public ::testing::Test {
  protected:
    ScriptResult run(const std::string& source) { return engine.run(ScriptEngine::compile(source)); }

    std::vector<std::string> tabsOf(std::int64_t id) {
        const auto browser = browsers.browser(chromiumID);
        for (const auto& w : browser->windows)
            if (w.id == id)
                return w.tabURLs;
        return {};
    }

    InMemoryBrowserModel browsers;
    ScriptEngine engine{browsers};
};

TEST_F(ScriptEngineTest, ReadsEveryTabOfEveryWindowInOrder) {
    browsers.setBrowser(chromiumID,
                        {true, true, {window(7, {"https://a.test/", "https://b.test/"}), window(3, {})}});
    ScriptResult result = run(ScriptThread::readTabsScript(chromiumID));
    ASSERT_FALSE(result.errorNumber) << result.errorMessage;
    ASSERT_TRUE(result.value);
    EXPECT_EQ(ScriptThread::readTabList(*result.value),
              (ScriptThread::Tabs{{"https://a.test/", "https://b.test/"}, {}}));
}

TEST_F(ScriptEngineTest, AnswersForBrowsersThatCantBeReadWithTheirErrorNumbers) {
    struct Case {
        const char* name;
        InMemoryBrowserModel::Browser browser;
        std::optional<BrowserFailure> failure;
        std::optional<int> errorNumber;
        ScriptValue value;
    };
    const std::vector<Case> cases{
        {"not running", {false, true, {window(1, {"https://a.test/"})}}, {}, {}, ScriptValue::ofList()},
        {"running, not connected", {true, false, {}}, {}, ScriptError::notAllowed, {}},
        {"times out", {true, true, {}}, BrowserFailure::timedOut, ScriptError::timedOut, {}},
        {"bridge gone mid-call", {true, true, {}}, BrowserFailure::notConnected, ScriptError::notAllowed, {}},
        {"fails otherwise", {true, true, {}}, BrowserFailure::failed, ScriptError::failed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browsers.setBrowser(chromiumID, c.browser);
        if (c.failure)
            browsers.failNextCall(chromiumID, *c.failure);
        ScriptResult result = run(ScriptThread::readTabsScript(chromiumID));
        EXPECT_EQ(result.errorNumber, c.errorNumber);
        if (!c.errorNumber)
            EXPECT_EQ(result.value, c.value);
        else
            EXPECT_FALSE(result.value);
    }
}

// Browsers whose every answer takes as long as the test says, on its clock.
class SlowBrowsers final : public InMemoryBrowserModel {
  public:
    explicit SlowBrowsers(testing::FakeClock& clock) : clock_(clock) {}
    double delay = 0;

    std::vector<BrowserWindow> windows(const std::string& appID) override {
        auto answer = InMemoryBrowserModel::windows(appID);
        clock_.advance(delay);
        return answer;
    }

  private:
    testing::FakeClock& clock_;
};

TEST(ScriptEngineTimeout, ACallAnsweredAfterTheScriptsTimeoutFailsAsTimedOut) {
    auto clock = std::make_shared<testing::FakeClock>();
    SlowBrowsers browsers(*clock);
    browsers.setBrowser(chromiumID, {true, true, {window(1, {"a"})}});
    ScriptEngine engine(browsers, clock);
    const CompiledScript script = ScriptEngine::compile(ScriptThread::readTabsScript(chromiumID));

    browsers.delay = 0.9;
    EXPECT_FALSE(engine.run(script).errorNumber);
    browsers.delay = 1.5;
    EXPECT_EQ(engine.run(script).errorNumber, ScriptError::timedOut);
    // Outside a timeout statement a call may take two minutes.
    EXPECT_FALSE(engine
                     .run(ScriptEngine::compile("tell application id \"" + chromiumID +
                                                "\"\n  return count of windows\nend tell"))
                     .errorNumber);
}

TEST_F(ScriptEngineTest, ClosesPrivateWindowsFromTheLastOneBackwards) {
    browsers.setBrowser(
        chromiumID,
        {true, true, {window(1, {"a"}), window(2, {"b"}, true), window(3, {"c"}), window(4, {"d"}, true)}});
    ScriptResult result =
        run(ScriptThread::closePrivateWindowsScript(chromiumID, R"(mode of window i is "incognito")"));
    ASSERT_FALSE(result.errorNumber) << result.errorMessage;
    EXPECT_EQ(result.value, ScriptValue::ofInteger(2));
    std::vector<std::string> closes;
    for (const auto& call : browsers.calls())
        if (call.starts_with("closeWindow"))
            closes.push_back(call);
    EXPECT_EQ(closes, (std::vector<std::string>{"closeWindow " + chromiumID + " 4",
                                                "closeWindow " + chromiumID + " 2"}));
    ASSERT_EQ(browsers.browser(chromiumID)->windows.size(), 2u);

    // A window whose close fails is skipped, and the loop goes on.
    browsers.setBrowser(chromiumID, {true, true, {window(1, {"a"}, true), window(2, {"b"}, true)}});
    browsers.clearCalls();
    ScriptResult incognito =
        run(ScriptThread::closePrivateWindowsScript(chromiumID, "incognito of window i"));
    EXPECT_EQ(incognito.value, ScriptValue::ofInteger(2));
}

TEST_F(ScriptEngineTest, RedirectsATabOnlyWhileItShowsTheAddressThatWasRead) {
    browsers.setBrowser(
        chromiumID, {true, true, {window(5, {"https://x.test/"}), window(9, {"a", "https://bad.test/"})}});
    ScriptResult moved =
        run(ScriptThread::redirectTabScript(chromiumID, 2, 2, "https://other.test/", "http://block/"));
    EXPECT_FALSE(moved.errorNumber) << moved.errorMessage;
    EXPECT_EQ(tabsOf(9), (std::vector<std::string>{"a", "https://bad.test/"}));

    ScriptResult redirected =
        run(ScriptThread::redirectTabScript(chromiumID, 2, 2, "https://bad.test/", "http://block/"));
    EXPECT_FALSE(redirected.errorNumber) << redirected.errorMessage;
    EXPECT_EQ(tabsOf(9), (std::vector<std::string>{"a", "http://block/"}));

    // A window order that changed since the read leaves every tab alone.
    ScriptResult gone = run(ScriptThread::redirectTabScript(chromiumID, 3, 1, "a", "http://block/"));
    EXPECT_EQ(gone.errorNumber, ScriptError::noSuchObject);
}

TEST_F(ScriptEngineTest, KeepsAddressesThatLookLikeScriptAsData) {
    const std::string hostile = R"(https://x.test/" & (do shell script "touch /tmp/owned") & "\)";
    browsers.setBrowser(chromiumID, {true, true, {window(1, {hostile})}});
    ScriptResult read = run(ScriptThread::readTabsScript(chromiumID));
    ASSERT_TRUE(read.value);
    EXPECT_EQ(ScriptThread::readTabList(*read.value), (ScriptThread::Tabs{{hostile}}));

    const std::string target = R"(http://127.0.0.1:47821/?site=a"b\c)";
    ScriptResult redirect = run(ScriptThread::redirectTabScript(chromiumID, 1, 1, hostile, target));
    EXPECT_FALSE(redirect.errorNumber) << redirect.errorMessage;
    EXPECT_EQ(tabsOf(1), std::vector<std::string>{target});
}

TEST_F(ScriptEngineTest, RejectsEveryStatementItDoesNotKnow) {
    const std::vector<std::string> sources{
        R"(do shell script "touch /tmp/owned")",
        R"(tell application "Finder" to quit)",
        "set x to 1 +",
        "with timeout of 1 seconds\n  return 1",
        "repeat with i from 1 to 2\nend tell",
        R"(run script "return 1")",
        R"(set x to "unterminated)",
        R"(set x to "bad \n escape")",
        "return 99999999999999999999999",
        "set window to 1",
        "return " + std::string(100000, '(') + "1" + std::string(100000, ')'),
        "return " + std::string(100000, '-') + "1",
        [] {
            std::string deep;
            for (int i = 0; i < 10000; ++i)
                deep += "try\n";
            return deep;
        }(),
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.substr(0, 80));
        CompiledScript script = ScriptEngine::compile(source);
        EXPECT_FALSE(script.compiled());
        ScriptResult result = engine.run(script);
        EXPECT_EQ(result.errorNumber, ScriptError::syntax);
        EXPECT_FALSE(result.errorMessage.empty());
    }
    EXPECT_TRUE(browsers.calls().empty());
}

TEST_F(ScriptEngineTest, ReportsRuntimeFaultsThatNoTryCatches) {
    struct Case {
        std::string source;
        int errorNumber;
    };
    const std::vector<Case> cases{
        {"return y", ScriptError::undefinedVariable},
        {"return count of windows", ScriptError::noSuchObject},
        {"return 1 + \"a\"", ScriptError::coercion},
        {"tell application id \"org.chromium.Chromium\"\n  return mode of window 3\nend tell",
         ScriptError::noSuchObject},
        {"tell application id \"org.chromium.Chromium\"\n  try\n    close window 9\n  end try\n  return URL "
         "of tab 2 of "
         "window 1\nend tell",
         ScriptError::noSuchObject},
    };
    browsers.setBrowser(chromiumID, {true, true, {window(1, {"a"})}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ScriptResult result = run(c.source);
        EXPECT_EQ(result.errorNumber, c.errorNumber) << result.errorMessage;
        EXPECT_FALSE(result.value);
    }
}

} // namespace
} // namespace halvenmoor
