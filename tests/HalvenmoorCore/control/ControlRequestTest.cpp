#include "HalvenmoorCore/control/ControlRequest.h"

#include <cstdint>
#include <limits>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "HalvenmoorCore/control/ControlTools.h"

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
              "Finder can't be blocked: the computer or Halven Moor needs it.");
    EXPECT_EQ(ControlRefusal::notSite("x").message(),
              "\xE2\x80\x9Cx\xE2\x80\x9D isn't a website. Use a domain like example.com, a path like "
              "example.com/shorts, *.xxx, word:text, search:text or url:text (at least two letters).");
}

TEST(ControlRequestTest, EveryNamedRefusalHasItsExactSentence) {
    const std::pair<const ControlRefusal& (*)(), std::string> cases[] = {
        {&ControlRefusal::settings,
         "Claude can't change Settings or the Settings lock. Do that in the Halven Moor app."},
        {&ControlRefusal::exception,
         "Claude can't add exceptions, since they let sites through. Do that in the Halven Moor app."},
        {&ControlRefusal::unlock,
         "Claude can only add and tighten, so it can't unlock anything. Do that in the Halven Moor app."},
        {&ControlRefusal::deleteBlock,
         "Claude can only add and tighten, so it can't delete a block. Do that in the Halven Moor app."},
        {&ControlRefusal::removeApp,
         "Claude can only add and tighten, so it can't remove an app. Do that in the Halven Moor app."},
        {&ControlRefusal::removeLock,
         "Claude can only add and tighten, so it can't remove a lock. Do that in the Halven Moor app."},
        {&ControlRefusal::removeSite,
         "Claude can only add and tighten, so it can't remove a website. Do that in the Halven Moor app."},
        {&ControlRefusal::endSession,
         "Claude can't end or shorten a session. Finish it in the Halven Moor app."},
        {&ControlRefusal::turnOff,
         "Claude can only add and tighten, so it can't switch a block off. Do that in the Halven Moor app."},
        {&ControlRefusal::password,
         "Password locks are set in the Halven Moor app, so the password never goes into a chat."},
        {&ControlRefusal::safeSearchOff, "Claude can only add and tighten, so it can't switch SafeSearch "
                                         "off. Do that in the Halven Moor app."},
        {&ControlRefusal::otherLock, "From chat, a lock is a timer, a time range, until restart or a place. "
                                     "Set other kinds in the Halven Moor app."},
        {&ControlRefusal::noBootID,
         "Couldn't read this computer's restart, so a restart lock can't be set. Do that in the Halven Moor "
         "app."},
        {&ControlRefusal::placesUnreadable, "Halven Moor can't read its saved places right now, so a place "
                                            "lock can't be set. Do that in the Halven Moor app."},
        {&ControlRefusal::locationOff,
         "Halven Moor isn't allowed to use Location, so a place lock can't "
         "tell where the computer is. Allow Location in the Halven Moor app first."},
        {&ControlRefusal::noPlaces, "No places are saved yet. Add one in the Halven Moor app (a block's Lock "
                                    "\u2192 At a place), then try again."},
        {&ControlRefusal::changeBlock, "Claude can only add and tighten, so it can't change that about a "
                                       "block. Do that in the Halven Moor app."},
        {&ControlRefusal::openLimit, "Claude can't set or use a block's opens, since they let it through. Do "
                                     "that in the Halven Moor app."},
        {&ControlRefusal::freeze, "Freezing the computer is set in the Halven Moor app."},
        {&ControlRefusal::alreadyLocked,
         "This block already has a lock, and Claude can't replace it. Do that in the Halven Moor app."},
        {&ControlRefusal::lockedNow, "This block is locked right now. Claude can only move a timer lock "
                                     "later. Do that in the Halven Moor app."},
        {&ControlRefusal::shorterTimer, "That would end the lock sooner. Claude can only move a timer later. "
                                        "Do that in the Halven Moor app."},
        {&ControlRefusal::placeLoosens,
         "This block is on everywhere now. A place lock would make it block only at some places, which "
         "loosens it, so Claude can't add one. Make a new block with the place lock, or do it in the Halven "
         "Moor app."},
        {&ControlRefusal::everything,
         "Claude won't block the whole internet (*). Set that up in the Halven Moor app if you mean it."},
        {&ControlRefusal::timerPassed, "That time has already passed."},
        {&ControlRefusal::timerTooLong,
         "A timer lock can run at most 7 days, the same as in the Halven Moor app."},
        {&ControlRefusal::badRange, "A time range needs a start and end that differ, and at least one day."},
        {&ControlRefusal::empty, "That block is empty. Add a website or app to it first."},
        {&ControlRefusal::lockedTier, "The Locked tier isn't available. Use gentle or firm."},
        {&ControlRefusal::sessionLength, "A session runs from 1 minute to 24 hours (1440 minutes)."},
        {&ControlRefusal::sessionRunning,
         "A session is already running. It ends on its own, or in the Halven Moor app."},
        {&ControlRefusal::noBrowser,
         "No browser is connected to Halven Moor, so a lock on websites would close every browser on this "
         "computer. Connect a browser on Home in the Halven Moor app first."},
    };
    for (const auto& [refusal, text] : cases) {
        EXPECT_EQ(refusal().message(), text);
        // The machine is "this computer", in chat as in the app.
        EXPECT_FALSE(std::regex_search(text, std::regex("\\bMac\\b"))) << text;
    }
    EXPECT_EQ(
        ControlRefusal::scheduleDue("Work", "2026-06-02T07:00:00+02:00").message(),
        "A schedule for Work starts at 2026-06-02T07:00:00+02:00, and this session would stop it starting. "
        "End the session before then, or start it in the Halven Moor app.");
}

using halvenmoor::testing::at;
using halvenmoor::testing::berlin;
using halvenmoor::testing::json;
using halvenmoor::testing::quoted;

// Noon on the Sunday clocks go forward in Berlin: that day has 23 hours.
const Date springNoon = at("2026-03-29T12:00:00+02:00");

ControlRequest::Parsed parseText(std::string_view tool, std::string_view arguments) {
    return ControlRequest::parse(tool, arguments.empty() ? JSONValue() : json(arguments), springNoon,
                                 berlin());
}

std::string refusalText(const ControlRequest::Parsed& parsed) {
    const auto* refusal = std::get_if<ControlRefusal>(&parsed);
    return refusal ? refusal->message() : "(a request)";
}

struct RefusedCase {
    std::string tool;
    std::string arguments;
    std::string message;
};

TEST(ControlRequestParseTest, EachProblemGivesItsRefusalInTheFixedOrder) {
    const std::string whichBlock = "Say which block, by name or id.";
    const RefusedCase cases[] = {
        // The tool, then the arguments' form, then every name in sorted order, then the values.
        {"Get_Status", "{}", "There's no tool called Get_Status."},
        {"remove_site", "[]", ControlRefusal::removeSite().message()},
        {"get_status", "[]", "The arguments must be an object."},
        {"get_status", "\"x\"", "The arguments must be an object."},
        {"get_status", R"({"verbose":true})", quoted("verbose") + " isn't something this tool takes."},
        {"turn_on_block", R"({"block":"Work","Block":"x"})",
         quoted("Block") + " isn't something this tool takes."},
        // "Zed" sorts before "apps", so it is found before the bad list is read.
        {"create_block", R"({"apps":5,"Zed":1})", quoted("Zed") + " isn't something this tool takes."},
        {"create_block", R"({"name":"W","zeta":1,"alpha":1})",
         quoted("alpha") + " isn't something this tool takes."},
        {"set_lock", R"({"block":"W","lock":{"kind":"restart"},"password":"x"})",
         ControlRefusal::password().message()},
        {"add_to_block", R"({"block":"W","exceptions":["a.com"]})", ControlRefusal::exception().message()},
        {"turn_on_block", R"({"block":"W","enabled":false})", ControlRefusal::turnOff().message()},
        // create_block
        {"create_block", R"({"name":"   ","sites":["a.com"]})", "A block needs a name."},
        {"create_block", R"({"sites":["a.com"]})", "A block needs a name."},
        {"create_block", R"({"name":5,"sites":["a.com"]})", quoted("name") + " must be text."},
        {"create_block", R"({"name":null})", quoted("name") + " must be text."},
        {"create_block", R"({"name":"W","sites":5})", quoted("sites") + " must be a list of text."},
        {"create_block", R"({"name":"W","sites":["a.com",3]})", quoted("sites") + " must be a list of text."},
        {"create_block", R"({"name":"W","sites":["a.com"],"apps":{}})",
         quoted("apps") + " must be a list of text."},
        {"create_block", R"({"name":"W","safe_search":"yes"})",
         quoted("safe_search") + " must be true or false."},
        {"create_block", R"({"name":"W","safe_search":true,"adult_sites":1})",
         quoted("adult_sites") + " must be true or false."},
        {"create_block", R"({"name":"W"})", "Give at least one site or app, or safe_search: true."},
        {"create_block", R"({"name":"W","sites":["",  " \t"],"safe_search":false})",
         "Give at least one site or app, or safe_search: true."},
        // The additions are tested before the lock is read.
        {"create_block", R"({"name":"W","lock":5})", "Give at least one site or app, or safe_search: true."},
        {"create_block", R"({"name":"W","sites":["a.com"],"lock":null})",
         "The lock must be an object with a kind."},
        {"create_block", R"({"name":"W","sites":["a.com"],"lock":{"kind":"none"}})",
         ControlRefusal::removeLock().message()},
        {"create_block", R"({"name":"W","sites":["a.com"],"on":"no"})",
         quoted("on") + " must be true or false."},
        // add_to_block: the switches are strict, and the additions come before the block.
        {"add_to_block", R"({"block":"W","sites":["a.com"],"safe_search":false})",
         ControlRefusal::safeSearchOff().message()},
        {"add_to_block", R"({"block":"W","sites":["a.com"],"adult_sites":false})",
         ControlRefusal::removeSite().message()},
        {"add_to_block", R"({})", "Give at least one site or app to add, or safe_search: true."},
        {"add_to_block", R"({"apps":[" ",""]})",
         "Give at least one site or app to add, or safe_search: true."},
        {"add_to_block", R"({"sites":["a.com"]})", whichBlock},
        {"add_to_block", R"({"sites":["a.com"],"block":" \n "})", whichBlock},
        {"add_to_block", R"({"sites":["a.com"],"block":null})", quoted("block") + " must be text."},
        {"add_to_block", R"({"sites":["a.com"],"block":7})", quoted("block") + " must be text."},
        // turn_on_block and set_lock
        {"turn_on_block", "", whichBlock},
        {"set_lock", R"({"block":"W"})", "Say which lock: timer, time_range, restart or location."},
        {"set_lock", R"({"lock":{"kind":"restart"}})", whichBlock},
        {"set_lock", R"({"block":"W","lock":{}})", "Say which lock: timer, time_range, restart or location."},
        {"set_lock", R"({"block":"W","lock":{"kind":"delay"}})", ControlRefusal::otherLock().message()},
        {"set_lock", R"({"block":"W","lock":{"kind":"restart"},"turn_on":1})",
         quoted("turn_on") + " must be true or false."},
        // start_session
        {"start_session", R"({"block":"W"})", "Say how many minutes."},
        {"start_session", R"({"block":"W","minutes":30.5})", quoted("minutes") + " must be a whole number."},
        {"start_session", R"({"block":"W","minutes":"30"})", quoted("minutes") + " must be a whole number."},
        {"start_session", R"({"block":"W","minutes":null})", quoted("minutes") + " must be a whole number."},
        {"start_session", R"({"block":"W","minutes":30,"tier":" firm"})", "The tier is gentle or firm."},
        {"start_session", R"({"block":"W","minutes":30,"tier":"hard"})", "The tier is gentle or firm."},
        {"start_session", R"({"block":"W","minutes":30,"tier":3})", quoted("tier") + " must be text."},
        {"start_session", R"({"minutes":30})", whichBlock},
        // get_stats
        {"get_stats", R"({"start_day":5})", quoted("start_day") + " must be text."},
        {"get_stats", R"({"start_day":"2026-01"})", "Days are YYYY-MM-DD."},
        {"get_stats", R"({"start_day":"2026-01-02T00:00"})", "Days are YYYY-MM-DD."},
        {"get_stats", R"({"start_day":"2026-01-02-03"})", "Days are YYYY-MM-DD."},
        {"get_stats", R"({"start_day":"99999999999999999999-01-02"})", "Days are YYYY-MM-DD."},
        {"get_stats", R"({"start_day":"2000000000-01-02"})", "Days are YYYY-MM-DD."},
        {"get_stats", R"({"start_day":"2026-01-01","end_day":"today"})", "Days are YYYY-MM-DD."},
        {"get_stats", R"({"start_day":"2026-01-05","end_day":"2026-01-04"})",
         "The start day comes after the end day."},
        {"get_stats", R"({"start_day":"2026-01-01","end_day":"2027-01-03"})", "Ask for a year at most."},
        // list_installed_apps
        {"list_installed_apps", R"({"query":5})", quoted("query") + " must be text."},
    };
    for (const auto& [tool, arguments, message] : cases) {
        EXPECT_EQ(refusalText(parseText(tool, arguments)), message) << tool << " " << arguments;
    }
}

ControlRequest request(ControlRequest::Payload payload) {
    return ControlRequest{std::move(payload)};
}

struct ParsedCase {
    std::string tool;
    std::string arguments;
    ControlRequest expected;
};

TEST(ControlRequestParseTest, ValuesAreReadIntoTheRequest) {
    using R = ControlRequest;
    const ParsedCase cases[] = {
        {"get_status", "", request(R::GetStatus{})},
        {"get_status", "null", request(R::GetStatus{})},
        {"list_blocks", "{}", request(R::ListBlocks{})},
        {"list_sessions", "{}", request(R::ListSessions{})},
        {"create_block",
         R"({"name":"  Deep Work\n","sites":["a.com"],"apps":["Slack","  "],"safe_search":false,)"
         R"("adult_sites":true,"lock":{"kind":"timer","minutes":30},"on":false})",
         request(R::CreateBlock{"Deep Work", ControlAdditions{{"a.com"}, {"Slack"}, false, true},
                                ControlLock{ControlLock::Timer{springNoon + 1800}}, false})},
        // Kept texts of a list are not trimmed.
        {"create_block", R"({"name":"W","sites":[" a.com ","","\t"],"safe_search":true})",
         request(R::CreateBlock{"W", ControlAdditions{{" a.com "}, {}, true, false}, std::nullopt, true})},
        {"add_to_block", R"({"block":" Work\n","safe_search":true,"adult_sites":true})",
         request(R::AddToBlock{"Work", ControlAdditions{{}, {}, true, true}})},
        {"turn_on_block", R"({"block":"Work"})", request(R::TurnOnBlock{"Work"})},
        {"set_lock", R"({"block":"W","lock":{"kind":"restart"}})",
         request(R::SetLock{"W", ControlLock{ControlLock::Restart{}}, true})},
        {"set_lock", R"({"block":"W","lock":{"kind":"restart"},"turn_on":false})",
         request(R::SetLock{"W", ControlLock{ControlLock::Restart{}}, false})},
        {"start_session", R"({"block":"W","minutes":30.0})", request(R::StartSession{"W", 30, Tier::firm})},
        {"start_session", R"({"block":"W","minutes":-5,"tier":"GENTLE"})",
         request(R::StartSession{"W", -5, Tier::gentle})},
        // Locked passes here; the session test refuses it.
        {"start_session", R"({"block":"W","minutes":90,"tier":"locked"})",
         request(R::StartSession{"W", 90, Tier::locked})},
        {"list_installed_apps", "{}", request(R::ListInstalledApps{})},
        {"list_installed_apps", R"({"query":""})", request(R::ListInstalledApps{})},
        {"list_installed_apps", R"({"query":" Sl "})", request(R::ListInstalledApps{" Sl "})},
    };
    for (const auto& [tool, arguments, expected] : cases) {
        const auto parsed = parseText(tool, arguments);
        const auto* got = std::get_if<ControlRequest>(&parsed);
        ASSERT_NE(got, nullptr) << tool << " " << arguments << ": " << refusalText(parsed);
        EXPECT_EQ(*got, expected) << tool << " " << arguments;
        EXPECT_EQ(std::hash<ControlRequest>{}(*got), std::hash<ControlRequest>{}(expected));
    }
}

// Every member that a tool's schema makes an array or an object takes
// nothing else: a value of another type, one text among them, gets the
// refusal for that member's type, in every tool that has the member.
TEST(ControlRequestParseTest, ArrayAndObjectMembersOfTheSchemasTakeNothingElse) {
    const std::string list = " must be a list of text.";
    const std::string lock = "The lock must be an object with a kind.";
    const std::string timeRange = R"({"kind":"time_range","start":"09:00","end":"17:00","days":@})";
    const std::string location = R"({"kind":"location","places":@})";
    const std::string sites = R"(["a.com"])", apps = R"(["Slack"])", days = R"(["mon"])",
                      places = R"(["Home"])", restart = R"({"kind":"restart"})";
    // Each member in a call that is whole without it; @ stands for its value.
    const struct {
        std::string tool;
        std::string member; // as the schema nests it
        std::string arguments;
        std::string good; // a value of the member's own type that passes
        std::string refusal;
    } members[] = {
        {"create_block", "sites", R"({"name":"W","apps":["Slack"],"sites":@})", sites,
         quoted("sites") + list},
        {"create_block", "apps", R"({"name":"W","sites":["a.com"],"apps":@})", apps, quoted("apps") + list},
        {"create_block", "lock", R"({"name":"W","sites":["a.com"],"lock":@})", restart, lock},
        {"create_block", "lock.days", R"({"name":"W","sites":["a.com"],"lock":)" + timeRange + "}", days,
         quoted("days") + list},
        {"create_block", "lock.places", R"({"name":"W","sites":["a.com"],"lock":)" + location + "}", places,
         quoted("places") + list},
        {"add_to_block", "sites", R"({"block":"W","apps":["Slack"],"sites":@})", sites,
         quoted("sites") + list},
        {"add_to_block", "apps", R"({"block":"W","sites":["a.com"],"apps":@})", apps, quoted("apps") + list},
        {"set_lock", "lock", R"({"block":"W","lock":@})", restart, lock},
        {"set_lock", "lock.days", R"({"block":"W","lock":)" + timeRange + "}", days, quoted("days") + list},
        {"set_lock", "lock.places", R"({"block":"W","lock":)" + location + "}", places,
         quoted("places") + list},
    };
    const auto with = [](std::string arguments, const std::string& value) {
        return arguments.replace(arguments.find('@'), 1, value);
    };
    for (const auto& m : members) {
        const bool array = m.refusal != lock;
        const auto parsed = parseText(m.tool, with(m.arguments, m.good));
        ASSERT_NE(std::get_if<ControlRequest>(&parsed), nullptr) << m.tool << " " << m.member;
        const std::vector<std::string> wrong =
            array ? std::vector<std::string>{R"("a.com")",     R"("")",         "5",
                                             "true",           "null",          R"({"0":"a.com"})",
                                             R"(["a.com",5])", R"([["a.com"]])"}
                  : std::vector<std::string>{R"("restart")", "5", "false", "null", R"([{"kind":"restart"}])"};
        for (const std::string& value : wrong) {
            EXPECT_EQ(refusalText(parseText(m.tool, with(m.arguments, value))), m.refusal)
                << m.tool << " " << m.member << " " << value;
        }
    }

    // The table holds every such member of every schema.
    std::set<std::string> inSchemas;
    const auto note = [&](const std::string& tool, const std::string& prefix, const JSONValue& schema,
                          const auto& noteNested) -> void {
        const JSONValue* properties = schema.find("properties");
        ASSERT_NE(properties, nullptr);
        for (const auto& [name, property] : *properties->asObject()) {
            const std::string* type = property.find("type") ? property.find("type")->asString() : nullptr;
            ASSERT_NE(type, nullptr) << tool << " " << prefix << name;
            if (*type == "array" || *type == "object") {
                inSchemas.insert(tool + " " + prefix + name);
            }
            if (*type == "object") {
                noteNested(tool, prefix + name + ".", property, noteNested);
            }
        }
    };
    for (const JSONValue& tool : *ControlTools::list().asArray()) {
        note(*tool.find("name")->asString(), "", *tool.find("inputSchema"), note);
    }
    std::set<std::string> inTable;
    for (const auto& m : members) {
        inTable.insert(m.tool + " " + m.member);
    }
    EXPECT_EQ(inTable, inSchemas);
}

struct DaysCase {
    std::string arguments;
    std::string from;
    std::string to;
};

TEST(ControlRequestParseTest, StatsDaysAreCalendarDaysInTheUsersZone) {
    const DaysCase cases[] = {
        // No days: today, which has 23 hours here.
        {"{}", "2026-03-29T00:00:00+01:00", "2026-03-30T00:00:00+02:00"},
        {R"({"start_day":"2026-1-31","end_day":"2026-02-01"})", "2026-01-31T00:00:00+01:00",
         "2026-02-02T00:00:00+01:00"},
        // Pieces that aren't numbers are dropped; a plus sign is allowed; the calendar rolls over.
        {R"({"start_day":"+2026-01-01-x"})", "2026-01-01T00:00:00+01:00", "2026-01-02T00:00:00+01:00"},
        {R"({"start_day":"2026-13-01"})", "2027-01-01T00:00:00+01:00", "2027-01-02T00:00:00+01:00"},
        // 367 days is the most.
        {R"({"start_day":"2026-01-01","end_day":"2027-01-02"})", "2026-01-01T00:00:00+01:00",
         "2027-01-03T00:00:00+01:00"},
        // 367 days that gain an hour from the clock changes (two autumns, one
        // spring) are still 367 days.
        {R"({"start_day":"2025-10-25","end_day":"2026-10-26"})", "2025-10-25T00:00:00+02:00",
         "2026-10-27T00:00:00+01:00"},
    };
    for (const auto& [arguments, from, to] : cases) {
        const auto parsed = parseText("get_stats", arguments);
        const auto* got = std::get_if<ControlRequest>(&parsed);
        ASSERT_NE(got, nullptr) << arguments << ": " << refusalText(parsed);
        const auto& days = got->get<ControlRequest::GetStats>()->days;
        EXPECT_EQ(days.start, at(from)) << arguments;
        EXPECT_EQ(days.end, at(to)) << arguments;
    }
    EXPECT_GT(at("2026-10-27T00:00:00+01:00") - at("2025-10-25T00:00:00+02:00"), 367 * 86400.0);
    EXPECT_EQ(refusalText(parseText("get_stats", R"({"start_day":"2025-10-25","end_day":"2026-10-27"})")),
              "Ask for a year at most.");
}

TEST(ControlRequestParseTest, NothingButARefusalEverComesOutOfOddInput) {
    const std::string tools[] = {"get_stats", "create_block", "add_to_block", "set_lock", "start_session"};
    const std::string values[] = {"null",  "true",   "-0.0",
                                  "1e300", "\"\"",   "[]",
                                  "{}",    "[[[]]]", R"({"kind":"timer","minutes":9223372036854775807})"};
    for (const auto& tool : tools) {
        for (const auto* names = ControlRequest::argumentNames(tool); const auto& name : *names) {
            for (const auto& value : values) {
                const std::string arguments = "{\"" + name + "\":" + value + "}";
                const auto parsed = parseText(tool, arguments);
                if (const auto* refusal = std::get_if<ControlRefusal>(&parsed)) {
                    EXPECT_FALSE(refusal->message().empty());
                    EXPECT_NE(refusal->message(), "Couldn't read the arguments.") << tool << arguments;
                }
            }
        }
    }
}

} // namespace
} // namespace halvenmoor
