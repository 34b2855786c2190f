#include "HalvenmoorCore/model/LockQuestions.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Browsers = LockQuestions::Browsers;

// Websites go unblocked only where a browser that opens can show them: a
// browser that can't be read while websites are locked is closed.
TEST(LockQuestionsTest, WebsitesAreExposedOnlyWhenNoBrowserBlocksThemAndNoneIsClosed) {
    struct Case {
        const char* what;
        Browsers browsers;
        bool exposed;
    };
    const std::vector<Case> cases{
        {"before the first look for browsers", {.hasSiteRules = true}, false},
        {"nothing blocks websites", {.checked = true}, false},
        {"none connected, nothing locked", {.checked = true, .hasSiteRules = true}, true},
        {"none connected while websites are locked: every browser that opens is closed",
         {.checked = true, .hasSiteRules = true, .closesUnconnected = true},
         false},
        {"a browser connected", {.checked = true, .hasSiteRules = true, .anyConnected = true}, false},
    };
    for (const Case& c : cases) {
        const LockQuestions questions(LockQuestions::Sources{.browsers = [&c] { return c.browsers; }});
        EXPECT_EQ(questions.websitesExposed(), c.exposed) << c.what;
    }
}

} // namespace
} // namespace halvenmoor
