/*
 * Checks the raw values and JSON forms of the small model types: good text reads to the expected
 * value, while a number out of range, wrong letter case, a wrong type or a missing key raises
 * JsonError. The tests read through one helper, which parses the text and decodes it with a shared
 * reference codec.
 */
#include <gtest/gtest.h>

#include "HalvenmoorCore/model/AppRule.h"
#include "HalvenmoorCore/model/HourMinute.h"
#include "HalvenmoorCore/model/PresetID.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/model/WebsiteRule.h"
#include "HalvenmoorCore/model/Weekday.h"
#include "HalvenmoorCore/support/Json.h"

using namespace halvenmoor;

namespace {
const JsonCodec referenceCodec = JsonCodec::reference();

template <class T> T read(const char* text) {
    return decode<T>(parseJson(text), referenceCodec);
}
} // namespace

TEST(SmallTypes, RawValuesAndTheirRefusals) {
    EXPECT_FALSE(weekdayFromRaw(0));
    EXPECT_FALSE(weekdayFromRaw(8));
    EXPECT_EQ(weekdayFromRaw(1), Weekday::sunday);
    EXPECT_EQ(weekdayFromRaw(7), Weekday::saturday);
    EXPECT_EQ(read<Weekday>("2"), Weekday::monday);
    EXPECT_EQ(read<Tier>("\"firm\""), Tier::firm);
    EXPECT_EQ(read<PresetID>("\"shopping\""), PresetID::shopping);
    // A quoted number and a fraction are refused like 0 and 8: a weekday is read only from a whole
    // number between 1 and 7.
    for (const char* bad : {"0", "8", "\"2\"", "2.5"}) {
        EXPECT_THROW(read<Weekday>(bad), JsonError) << bad;
    }
    for (const char* bad : {"\"Firm\"", "1", "null"}) {
        EXPECT_THROW(read<Tier>(bad), JsonError) << bad;
    }
    EXPECT_THROW(read<PresetID>("\"porn\""), JsonError);
    for (auto preset : allPresetIDs) {
        EXPECT_EQ(presetFromRaw(rawValue(preset)), preset);
    }
}

TEST(SmallTypes, PresetSetsMergeDuplicates) {
    EXPECT_EQ(read<std::set<PresetID>>(R"(["news","news","video"])"),
              (std::set<PresetID>{PresetID::news, PresetID::video}));
}

TEST(SmallTypes, RuleEntriesRequireTheirKeys) {
    const auto app = read<AppRule>(R"({"bundleID":"org.mozilla.firefox","displayName":"Firefox"})");
    EXPECT_FALSE(app.path);
    EXPECT_EQ(writeJson(encode(app, referenceCodec)),
              R"({"bundleID":"org.mozilla.firefox","displayName":"Firefox"})");
    const AppRule withPath{"x", "X", "/usr/bin/x"};
    EXPECT_EQ(read<AppRule>(writeJson(encode(withPath, referenceCodec)).c_str()), withPath);
    EXPECT_THROW(read<AppRule>(R"({"bundleID":"x"})"), JsonError);
    EXPECT_THROW(read<WebsiteRule>(R"({"pattern":"example.org"})"), JsonError);
    EXPECT_EQ(read<WebsiteRule>(R"({"pattern":"example.org","isException":true})"),
              (WebsiteRule{"example.org", true}));
}

TEST(SmallTypes, TimesOfDayOrderByMinutesOnly) {
    // Minutes above 59 aren't carried into hours, so 0:90 and 1:30 both stand at 90 minutes.
    // Neither sorts before the other, yet they are unequal; a std::set would hold just one of
    // them.
    const HourMinute odd{0, 90}, plain{1, 30};
    EXPECT_NE(odd, plain);
    EXPECT_FALSE(odd < plain);
    EXPECT_FALSE(plain < odd);
    EXPECT_LT((HourMinute{9, 0}), (HourMinute{17, 0}));
    // Hours times 60 would overflow here, so the sum has to stop at the end of the 64-bit range,
    // on the side of its sign.
    EXPECT_EQ((HourMinute{INT64_MAX, 59}).minutesSinceMidnight(), INT64_MAX);
    EXPECT_EQ((HourMinute{INT64_MIN, 0}).minutesSinceMidnight(), INT64_MIN);
    EXPECT_THROW(read<HourMinute>(R"({"hour":9})"), JsonError);
    // Reading asks for both keys but doesn't check that they name a real time of day.
    EXPECT_EQ(read<HourMinute>(R"({"hour":25,"minute":-1})"), (HourMinute{25, -1}));
}
