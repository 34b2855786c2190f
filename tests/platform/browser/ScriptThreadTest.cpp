#include "platform/browser/ScriptThread.h"

#include <future>

#include <gtest/gtest.h>

#include "tests/support/Chromium.h"

namespace halvenmoor {
namespace {

using testing::chromiumID;

TEST(ScriptThreadTexts, AreTheExactBytesSent) {
    EXPECT_EQ(
        ScriptThread::closePrivateWindowsScript("com.google.Chrome", R"(mode of window i is "incognito")"),
        "with timeout of 1 seconds\n"
        "  if application id \"com.google.Chrome\" is running then\n"
        "    tell application id \"com.google.Chrome\"\n"
        "      set n to 0\n"
        "      repeat with i from (count of windows) to 1 by -1\n"
        "        try\n"
        "          if mode of window i is \"incognito\" then\n"
        "            close window i\n"
        "            set n to n + 1\n"
        "          end if\n"
        "        end try\n"
        "      end repeat\n"
        "      return n\n"
        "    end tell\n"
        "  end if\n"
        "  return 0\n"
        "end timeout");
    EXPECT_EQ(ScriptThread::readTabsScript("com.apple.Safari"),
              "with timeout of 1 seconds\n"
              "  if application id \"com.apple.Safari\" is running then\n"
              "    tell application id \"com.apple.Safari\"\n"
              "      set out to {}\n"
              "      repeat with i from 1 to count of windows\n"
              "        try\n"
              "          set end of out to (URL of every tab of window i)\n"
              "        on error\n"
              "          set end of out to {}\n"
              "        end try\n"
              "      end repeat\n"
              "      return out\n"
              "    end tell\n"
              "  end if\n"
              "  return {}\n"
              "end timeout");
    EXPECT_EQ(
        ScriptThread::redirectTabScript("a\"b", 2, 3, R"(https://x.test/?q="\")", "http://127.0.0.1:47821/"),
        "with timeout of 1 seconds\n"
        "  if application id \"a\\\"b\" is running then\n"
        "    tell application id \"a\\\"b\"\n"
        "      if (URL of tab 3 of window 2) is \"https://x.test/?q=\\\"\\\\\\\"\" then set URL of tab 3 of "
        "window 2 to \"http://127.0.0.1:47821/\"\n"
        "    end tell\n"
        "  end if\n"
        "end timeout");
}

TEST(ScriptThreadTexts, EscapeBackslashesBeforeQuotes) {
    EXPECT_EQ(ScriptThread::escaped(R"(a\"b)"), R"(a\\\"b)");
    EXPECT_EQ(ScriptThread::escaped(R"(\)"), R"(\\)");
    EXPECT_EQ(ScriptThread::escaped(R"(")"), R"(\")");
}

TEST(ScriptThreadTexts, AWindowThatCantBeReadKeepsItsPlace) {
    const ScriptValue result = ScriptValue::ofList({
        ScriptValue::ofList({ScriptValue::ofText("a"), ScriptValue::ofInteger(7)}),
        ScriptValue::ofInteger(3),
        ScriptValue::ofList({ScriptValue::ofText("c")}),
    });
    EXPECT_EQ(ScriptThread::readTabList(result), (ScriptThread::Tabs{{"a", ""}, {}, {"c"}}));
    EXPECT_EQ(ScriptThread::readTabList(ScriptValue::ofText("x")), ScriptThread::Tabs{});
}

TEST(ScriptThreadTexts, PrivateWindowTestsCoverTheChromiumFamilyAndArc) {
    const auto& tests = ScriptThread::privateWindowTests();
    EXPECT_EQ(tests.at("company.thebrowser.Browser"), "incognito of window i");
    EXPECT_EQ(tests.at("com.google.Chrome"), R"(mode of window i is "incognito")");
    EXPECT_FALSE(tests.contains("com.apple.Safari"));
    EXPECT_FALSE(tests.contains("org.mozilla.firefox"));
}

// Answers arrive on the script thread; each test waits for the last one.
class ScriptThreadTest : public ::testing::Test {
  protected:
    ScriptThreadTest() {
        scripts.handleScriptError = [this](std::optional<int> error, const std::string& browser) {
            errors.emplace_back(error, browser);
        };
    }

    InMemoryBrowserModel browsers;
    ScriptThread scripts{browsers, [](std::function<void()> answer) { answer(); }};
    std::vector<std::pair<std::optional<int>, std::string>> errors;
};

TEST_F(ScriptThreadTest, RunsJobsInTheOrderAsked) {
    browsers.setBrowser(chromiumID,
                        {true, true, {{1, true, "incognito", {"a"}}, {2, false, "normal", {"b"}}}});
    browsers.setBrowser("com.google.Chrome", {true, true, {{5, false, "normal", {"c"}}}});
    std::vector<std::string> answers;
    std::promise<void> finished;
    scripts.readTabs("com.google.Chrome", [&](auto tabs) { answers.push_back("tabs " + tabs->at(0).at(0)); });
    scripts.redirectTab(chromiumID, 2, 1, "b", "http://block/", [&] { answers.push_back("redirect"); });
    scripts.closePrivateWindows(chromiumID,
                                [&](int closed) { answers.push_back("closed " + std::to_string(closed)); });
    scripts.readTabs(chromiumID, [&](auto tabs) {
        answers.push_back("tabs " + tabs->at(0).at(0));
        finished.set_value();
    });
    finished.get_future().wait();
    EXPECT_EQ(answers, (std::vector<std::string>{"tabs c", "redirect", "closed 1", "tabs http://block/"}));
    EXPECT_EQ(browsers.calls().front(), "windows com.google.Chrome");
}

TEST_F(ScriptThreadTest, HandsEveryJobsErrorNumberToTheHandlerBeforeItsAnswer) {
    browsers.setBrowser(chromiumID, {true, false, {}});
    browsers.setBrowser("com.google.Chrome", {true, true, {}});
    browsers.failNextCall("com.google.Chrome", BrowserFailure::timedOut);
    std::promise<void> finished;
    std::optional<ScriptThread::Tabs> denied{ScriptThread::Tabs{}};
    int closed = -1;
    scripts.readTabs(chromiumID, [&](auto tabs) { denied = tabs; });
    scripts.closePrivateWindows("com.google.Chrome", [&](int n) { closed = n; });
    int safari = -1;
    scripts.closePrivateWindows("com.apple.Safari", [&](int n) { safari = n; });
    scripts.readTabs("com.google.Chrome", [&](auto) { finished.set_value(); });
    finished.get_future().wait();
    EXPECT_FALSE(denied);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(safari, 0);
    // Safari has no private-window test: no script runs for it and no error is handed on.
    EXPECT_EQ(errors, (std::vector<std::pair<std::optional<int>, std::string>>{
                          {ScriptError::notAllowed, chromiumID},
                          {ScriptError::timedOut, "com.google.Chrome"},
                          {std::nullopt, "com.google.Chrome"}}));
}

} // namespace
} // namespace halvenmoor
