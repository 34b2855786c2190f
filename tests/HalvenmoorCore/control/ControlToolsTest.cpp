#include "HalvenmoorCore/control/ControlTools.h"

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/control/ControlReport.h"
#include "HalvenmoorCore/control/ControlRequest.h"
#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {
namespace {

constexpr std::string_view confirmation = "Ask first: say what gets blocked and until when, and that chat "
                                          "can't undo it. Call only after they say yes.";

const JSONValue& tool(std::string_view name) {
    for (const auto& entry : *ControlTools::list().asArray()) {
        if (*entry.find("name")->asString() == name) {
            return entry;
        }
    }
    static const JSONValue none;
    ADD_FAILURE() << "no tool " << name;
    return none;
}

const JSONValue& property(std::string_view toolName, std::string_view name) {
    return *tool(toolName).find("inputSchema")->find("properties")->find(name);
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

TEST(ControlToolsTest, RuleIsTheFixedInstructionText) {
    EXPECT_EQ(ControlTools::rule.size(), 533u);
    EXPECT_TRUE(ControlTools::rule.starts_with("Halven Moor's connector can only look, add and tighten."));
    EXPECT_TRUE(endsWith(ControlTools::rule, "like \"only at Home\" (place names come from get_status)."));
}

// The machine is "this computer" in what chat reads, as in the app.
TEST(ControlToolsTest, NeitherTheRuleNorAToolNamesAMac) {
    const std::regex mac("\\bMac\\b");
    EXPECT_FALSE(std::regex_search(std::string(ControlTools::rule), mac));
    EXPECT_FALSE(std::regex_search(ControlTools::list().line(), mac));
    EXPECT_NE(ControlTools::list().line().find("Apps on this computer a block can hold"), std::string::npos);
}

TEST(ControlToolsTest, ListHoldsTheTenToolsInOrderWithTheirSchemas) {
    struct Expected {
        std::string name;
        std::vector<std::string> properties;
        std::vector<std::string> required;
        std::string ending;
    };
    const std::string readOnly = "Read-only.";
    const std::string confirm(confirmation);
    const Expected expected[] = {
        {"get_status", {}, {}, readOnly},
        {"list_blocks", {}, {}, "Read-only; passwords are never shown."},
        {"get_stats", {"start_day", "end_day"}, {}, readOnly},
        {"create_block",
         {"name", "sites", "apps", "safe_search", "adult_sites", "lock", "on"},
         {"name"},
         confirm},
        {"add_to_block", {"block", "sites", "apps", "safe_search", "adult_sites"}, {"block"}, confirm},
        {"turn_on_block", {"block"}, {"block"}, "Claude can't switch one off."},
        {"set_lock", {"block", "lock", "turn_on"}, {"block", "lock"}, confirm},
        {"list_sessions", {}, {}, readOnly},
        {"start_session", {"block", "minutes", "tier"}, {"block", "minutes"}, confirm},
        {"list_installed_apps", {"query"}, {}, readOnly},
    };
    const auto& list = *ControlTools::list().asArray();
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.name);
        ASSERT_EQ(entry.asObject()->size(), 3u);
        EXPECT_EQ(*entry.find("name")->asString(), want.name);
        EXPECT_TRUE(endsWith(*entry.find("description")->asString(), want.ending));

        const JSONValue& schema = *entry.find("inputSchema");
        EXPECT_EQ(*schema.find("type"), JSONValue("object"));
        EXPECT_EQ(*schema.find("additionalProperties"), JSONValue(false));
        std::set<std::string> names;
        for (const auto& [name, value] : *schema.find("properties")->asObject()) {
            names.insert(name);
        }
        EXPECT_EQ(names, std::set<std::string>(want.properties.begin(), want.properties.end()));
        // The schema offers exactly the arguments the request reader accepts.
        const auto* accepted = ControlRequest::argumentNames(want.name);
        ASSERT_NE(accepted, nullptr);
        EXPECT_EQ(names, std::set<std::string>(accepted->begin(), accepted->end()));
        if (want.required.empty()) {
            EXPECT_EQ(schema.find("required"), nullptr);
        } else {
            JSONValue::Array required(want.required.begin(), want.required.end());
            EXPECT_EQ(*schema.find("required"), JSONValue(required));
        }
    }
    // The tools whose replies can hold long lists say how they are shown.
    for (const auto* name : {"list_blocks", "create_block", "add_to_block"}) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const JSONValue& entry) {
            return *entry.find("name")->asString() == name;
        });
        EXPECT_NE(found->find("description")
                      ->asString()
                      ->find("first " + std::to_string(ControlReport::shownEntries) +
                             " entries and a *_total count"),
                  std::string::npos)
            << name;
    }
    int confirmations = 0;
    for (const auto& entry : list) {
        confirmations += endsWith(*entry.find("description")->asString(), confirmation) ? 1 : 0;
    }
    EXPECT_EQ(confirmations, 4);
}

TEST(ControlToolsTest, SharedPropertiesHaveOneSchemaWherEverTheyAreUsed) {
    for (const auto* name : {"sites", "apps", "safe_search", "adult_sites"}) {
        EXPECT_EQ(property("create_block", name), property("add_to_block", name)) << name;
    }
    EXPECT_EQ(property("create_block", "lock"), property("set_lock", "lock"));
    EXPECT_EQ(property("add_to_block", "block"), property("start_session", "block"));
    EXPECT_EQ(property("turn_on_block", "block"),
              JSONValue::object({{"type", "string"}, {"description", "Block name (any case) or id."}}));
}

TEST(ControlToolsTest, LockAndSessionSchemasCarryTheirEnumsAndBounds) {
    const JSONValue& lock = property("set_lock", "lock");
    EXPECT_EQ(*lock.find("required"), JSONValue(JSONValue::Array{"kind"}));
    EXPECT_EQ(*lock.find("additionalProperties"), JSONValue(false));
    const JSONValue& lockProperties = *lock.find("properties");
    EXPECT_EQ(*lockProperties.find("kind")->find("enum"),
              JSONValue(JSONValue::Array{"timer", "time_range", "restart", "location"}));
    EXPECT_EQ(*lockProperties.find("days")->find("items")->find("enum"),
              JSONValue(JSONValue::Array{"sun", "mon", "tue", "wed", "thu", "fri", "sat"}));
    EXPECT_EQ(*lockProperties.find("mode")->find("enum"), JSONValue(JSONValue::Array{"only", "except"}));
    EXPECT_EQ(*lockProperties.find("minutes"), JSONValue::object({{"type", "integer"}, {"minimum", 1}}));
    for (const auto& [name, schema] : *lockProperties.asObject()) {
        EXPECT_EQ(schema.find("description"), nullptr) << name;
    }
    EXPECT_TRUE(lock.find("description")->asString()->starts_with(R"({"kind": "timer", "minutes": 90} or )"));

    EXPECT_EQ(property("start_session", "minutes"),
              JSONValue::object({{"type", "integer"}, {"minimum", 1}, {"maximum", 1440}}));
    EXPECT_EQ(*property("start_session", "tier").find("enum"), JSONValue(JSONValue::Array{"gentle", "firm"}));

    const std::string& sites = *property("create_block", "sites").find("description")->asString();
    EXPECT_TRUE(sites.starts_with("Up to " + groupedNumber(BlocksLimits::maxSites) +
                                  " entries in all blocks together; a host name has at most " +
                                  std::to_string(BlocksLimits::maxHostLength) +
                                  " characters, any other entry at most " +
                                  groupedNumber(BlocksLimits::maxEntryLength) +
                                  ". example.com (with subdomains), example.com/shorts (that "
                                  "part only), *.xxx (every site with that ending), word:porn"));
    EXPECT_TRUE(endsWith(
        sites, "so search:fap also blocks \"nofap\"), url:text (any address containing it). Never *."));
}

} // namespace
} // namespace halvenmoor
