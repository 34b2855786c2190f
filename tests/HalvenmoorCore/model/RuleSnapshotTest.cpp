/*
 * Checks how a snapshot of rules is read from JSON, written back and judged empty. Reading is
 * lenient about absent, null and unknown keys at the top level but strict about types and about
 * the entries inside the lists, while writing puts out all six keys. A snapshot read from an empty
 * object equals a default one, which is also what `isEmpty` reports as empty.
 */
#include "HalvenmoorCore/model/RuleSnapshot.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {
namespace {

const JsonCodec codec = JsonCodec::iso();

TEST(RuleSnapshotJson, TolerantReading) {
    const auto empty = decode<RuleSnapshot>(parseJson("{}"), codec);
    EXPECT_EQ(empty, RuleSnapshot{});
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(decode<RuleSnapshot>(parseJson(R"({"hostRules":null,"adult":null})"), codec), RuleSnapshot{});

    // The repeated "b" collapses because the ids form a set, and the unknown key "x" is ignored.
    const auto read = decode<RuleSnapshot>(
        parseJson(R"({"bundleIDs":["b","a","b"],"patterns":[{"pattern":"*","isException":true}],"x":1})"),
        codec);
    EXPECT_EQ(read.bundleIDs, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(read.patterns, (std::vector<PatternRule>{{"*", true}}));

    // Leniency ends at a present value: 0 does not pass for false, and an entry that lacks its
    // host or its exception flag is refused, not completed.
    for (const char* text :
         {R"({"hostRules":{}})", R"({"bundleIDs":[1]})", R"({"freezesMac":"no"})", R"({"safeSearch":0})",
          R"({"adult":[]})", R"({"patterns":[{"pattern":"*"}]})", R"({"hostRules":[{"isException":false}]})",
          R"({"hostRules":[{"host":"a.org","isException":null}]})", "[]"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(decode<RuleSnapshot>(parseJson(text), codec), JsonError);
    }
}

TEST(RuleSnapshotJson, WritesEveryKeyAndReadsBack) {
    RuleSnapshot snapshot;
    snapshot.hostRules = {{"example.org", false}, {"news.example.org", true}};
    snapshot.bundleIDs = {"org.example.Game"};
    snapshot.safeSearch = true;
    snapshot.patterns = {{"example.com/videos", false}};
    // Switches that are off are written as false, not left out. The slash in the pattern is
    // escaped, and the raw string keeps that backslash as part of the expected text.
    EXPECT_EQ(
        writeJson(toJson(snapshot, codec), {.sortKeys = true}),
        R"({"adult":false,"bundleIDs":["org.example.Game"],"freezesMac":false,)"
        R"("hostRules":[{"host":"example.org","isException":false},{"host":"news.example.org","isException":true}],)"
        R"("patterns":[{"isException":false,"pattern":"example.com\/videos"}],"safeSearch":true})");
    EXPECT_EQ(decode<RuleSnapshot>(toJson(snapshot, codec), codec), snapshot);
}

TEST(RuleSnapshotEmptiness, AnyRuleOrSwitchCounts) {
    // Makes a single change to a default snapshot and returns `isEmpty`, so a false result shows
    // that this one change is enough.
    auto flip = [](auto change) {
        RuleSnapshot snapshot;
        change(snapshot);
        return snapshot.isEmpty();
    };
    // An exception alone blocks nothing, yet it still makes the snapshot non-empty.
    EXPECT_FALSE(flip([](RuleSnapshot& s) { s.hostRules.push_back({"a.org", true}); }));
    EXPECT_FALSE(flip([](RuleSnapshot& s) { s.bundleIDs.insert("a"); }));
    EXPECT_FALSE(flip([](RuleSnapshot& s) { s.patterns.push_back({"*", true}); }));
    EXPECT_FALSE(flip([](RuleSnapshot& s) { s.freezesMac = true; }));
    EXPECT_FALSE(flip([](RuleSnapshot& s) { s.safeSearch = true; }));
    EXPECT_FALSE(flip([](RuleSnapshot& s) { s.adult = true; }));
}

} // namespace
} // namespace halvenmoor
