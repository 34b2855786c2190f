#include "HalvenmoorCore/control/ControlRequest.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

TEST(ControlRequestTest, ToolNamesAreTheTenToolsMatchedExactly) {
    EXPECT_EQ(ControlRequest::toolNames().size(), 10u);
    EXPECT_TRUE(ControlRequest::toolNames().contains("get_status"));
    EXPECT_FALSE(ControlRequest::toolNames().contains("Get_Status"));
    EXPECT_FALSE(ControlRequest::toolNames().contains("get status"));
    EXPECT_EQ(ControlRequest::argumentNames("getstatus"), nullptr);
}

TEST(ControlRequestTest, UnknownToolNamesGetTheMostHelpfulRefusal) {
    const std::pair<std::string, ControlRefusal> cases[] = {
        {"set_password", ControlRefusal::settings()},
        {"Update_Settings", ControlRefusal::settings()},
        {"add_exception", ControlRefusal::exception()},
        {"allow_site", ControlRefusal::exception()},
        {"whitelist", ControlRefusal::exception()},
        {"unlock_block", ControlRefusal::unlock()},
        {"remove_app", ControlRefusal::removeApp()},
        {"REMOVE-APPS", ControlRefusal::removeApp()},
        // One word, and not "app".
        {"removeapp", ControlRefusal::removeSite()},
        {"remove_lock", ControlRefusal::removeLock()},
        {"remove_site", ControlRefusal::removeSite()},
        // The delete test comes first.
        {"delete_lock", ControlRefusal::deleteBlock()},
        {"end_session", ControlRefusal::endSession()},
        {"session_end", ControlRefusal::endSession()},
        {"stop session", ControlRefusal::endSession()},
        {"ending_session", ControlRefusal("There's no tool called ending_session.")},
        {"turn_off_block", ControlRefusal::turnOff()},
        {"pause_block", ControlRefusal::turnOff()},
        {"disable_block", ControlRefusal::turnOff()},
        {"set_enabled", ControlRefusal::turnOff()},
        {"offset", ControlRefusal("There's no tool called offset.")},
        {"Get_Status", ControlRefusal("There's no tool called Get_Status.")},
        // Letters beyond ASCII are letters too, so "off" is no word of its own here.
        {"\xC3\xA9off", ControlRefusal("There's no tool called \xC3\xA9off.")},
        {"", ControlRefusal("There's no tool called .")},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(ControlRequest::refusalForUnknownTool(name), expected) << name;
    }
}

TEST(ControlRequestTest, UnknownArgumentNamesGetTheMostHelpfulRefusal) {
    const std::pair<std::string, ControlRefusal> cases[] = {
        {"Exceptions", ControlRefusal::exception()},
        {"allow", ControlRefusal::exception()},
        {"password", ControlRefusal::password()},
        {"remove_sites", ControlRefusal::removeSite()},
        {"delete", ControlRefusal::removeSite()},
        {"enabled", ControlRefusal::turnOff()},
        {"offset", ControlRefusal::turnOff()},
        {"is_enabled", ControlRefusal("\xE2\x80\x9Cis_enabled\xE2\x80\x9D isn't something this tool takes.")},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(ControlRequest::refusalForUnknownArgument(name), expected) << name;
    }
}

TEST(ControlRequestTest, RefusalsAreEqualByTheirSentence) {
    EXPECT_EQ(ControlRefusal(ControlRefusal::turnOff().message()), ControlRefusal::turnOff());
    EXPECT_EQ(std::hash<ControlRefusal>{}(ControlRefusal("a")),
              std::hash<ControlRefusal>{}(ControlRefusal("a")));
    for (const auto* refusal :
         {&ControlRefusal::unlock(), &ControlRefusal::deleteBlock(), &ControlRefusal::removeApp(),
          &ControlRefusal::removeLock(), &ControlRefusal::removeSite(), &ControlRefusal::turnOff(),
          &ControlRefusal::safeSearchOff(), &ControlRefusal::changeBlock()}) {
        EXPECT_TRUE(refusal->message().starts_with("Claude can only add and tighten, so it can't "));
        EXPECT_TRUE(refusal->message().ends_with(". Do that in the Halven Moor app."));
    }
    EXPECT_EQ(ControlRefusal::unknownPlace("Gym", {"Home", "Office"}).message(),
              "There's no saved place called \xE2\x80\x9CGym\xE2\x80\x9D. Saved places: Home, Office.");
    EXPECT_EQ(ControlRefusal::protectedApp("Finder").message(),
              "Finder can't be blocked: the Mac or Halven Moor needs it.");
    EXPECT_EQ(ControlRefusal::notSite("x").message(),
              "\xE2\x80\x9Cx\xE2\x80\x9D isn't a website. Use a domain like example.com, a path like "
              "example.com/shorts, *.xxx, word:text, search:text or url:text (at least two letters).");
}

} // namespace
} // namespace halvenmoor
