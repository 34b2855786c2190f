#include "HalvenmoorCore/web/BrowserProbe.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Kind = BrowserProbe::Kind;

const std::string fullDefinition = R"(<dictionary>
  <suite name="Browser">
    <class name="window"><element type="tab"/></class>
    <class code="bTab" name="tab" plural="tabs">
      <property name="URL" code="URL " type="text"/>
    </class>
  </suite>
</dictionary>)";

BrowserProbe browser(std::optional<std::string> scripting, bool gecko) {
    return BrowserProbe{{"http", "https", "file"},
                        {"public.html"},
                        {"NSUserActivityTypeBrowsingWeb"},
                        std::move(scripting),
                        gecko};
}

TEST(BrowserProbe, ClassifiesFromWhatTheAppDeclares) {
    struct Case {
        std::string name;
        BrowserProbe probe;
        std::optional<Kind> kind;
    };
    BrowserProbe httpOnly = browser(fullDefinition, false);
    httpOnly.schemes = {"http"};
    BrowserProbe noActivity = browser(fullDefinition, true);
    noActivity.activities.clear();
    BrowserProbe noPages = browser(fullDefinition, true);
    noPages.documents = {"HTML", "public.text"};
    BrowserProbe htm = browser(fullDefinition, false);
    htm.documents = {"htm"};

    const Case cases[] = {
        {"scriptable", browser(fullDefinition, false), Kind::connectable},
        {"scriptable gecko", browser(fullDefinition, true), Kind::connectable},
        {"gecko without definition", browser(std::nullopt, true), Kind::unreadable},
        {"other without definition", browser(std::nullopt, false), std::nullopt},
        {"http only", httpOnly, std::nullopt},
        {"no browsing activity", noActivity, std::nullopt},
        {"no page documents", noPages, std::nullopt},
        {"htm extension", htm, Kind::connectable},
        {"tabs without URL", browser(R"(<class name="tab"></class><property name="title"/>)", true),
         Kind::unreadable},
        {"URL without tabs", browser(R"(<class name="window"/><property name="URL"/>)", false), std::nullopt},
        {"attribute beyond the tag", browser(R"(<class code="x"> name="tab" <property name="URL"/>)", false),
         std::nullopt},
        {"no whitespace after the element", browser(R"(<classname="tab"><property name="URL"/>)", false),
         std::nullopt},
        {"newline after the element", browser("<class\nname=\"tab\"><property\tname=\"URL\">", false),
         Kind::connectable},
        {"case matters", browser(R"(<class name="Tab"><property name="url">)", false), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.probe.kind(), c.kind) << c.name;
    }
}

TEST(BrowserProbe, ScansLargeDefinitionsInOnePass) {
    // Many tags without the attribute, then a matching one: no backtracking blow-up.
    std::string definition;
    for (int i = 0; i < 100000; ++i) {
        definition += "<class code=\"x\">";
    }
    definition += R"(<class name="tab"><property name="URL">)";
    EXPECT_TRUE(BrowserProbe::scriptsTabs(definition));
    EXPECT_FALSE(BrowserProbe::scriptsTabs(std::string(1 << 20, '<') + "class "));
}

} // namespace
} // namespace halvenmoor
