#include "HalvenmoorCore/control/JSONValue.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct ParseCase {
    std::string text;
    std::optional<JSONValue> expected;
};

TEST(JSONValueTest, ParseMapsEveryTextToItsCase) {
    const ParseCase cases[] = {
        {"5", JSONValue(5)},
        {"5.5", JSONValue(5.5)},
        {"true", JSONValue(true)},
        {"\"5\"", JSONValue("5")},
        {"null", JSONValue(nullptr)},
        // Whole numbers read as int whatever their spelling.
        {"7.0", JSONValue(7)},
        {"1e2", JSONValue(100)},
        {"-0.0", JSONValue(0)},
        {"9223372036854775807", JSONValue(INT64_MAX)},
        {"-9223372036854775808", JSONValue(INT64_MIN)},
        // Beyond a signed 64-bit integer at either end: a double, even
        // where the double rounds to the integer at the end of the range.
        {"9223372036854775808", JSONValue(9223372036854775808.0)},
        {"-9223372036854775809", JSONValue(-9223372036854775808.0)},
        {"-9223372036854775808.5", JSONValue(-9223372036854775808.0)},
        {"-9223372036854775808.0", JSONValue(INT64_MIN)},
        {"9223372036854775807e0", JSONValue(INT64_MAX)},
        {"9007199254740993.0", JSONValue(9007199254740993)},
        {"130713.00000000000001711966849", JSONValue(130713)},
        {"150e-1", JSONValue(15)},
        {"1.23E+2", JSONValue(123)},
        {"0.000e99999", JSONValue(0)},
        {"1e-99999", JSONValue(0)},
        {"1.5e-300", JSONValue(1.5e-300)},
        {"1e19", JSONValue(1e19)},
        {" [1, \"a\", {\"k\": null}] ",
         JSONValue(JSONValue::Array{1, "a", JSONValue::object({{"k", nullptr}})})},
        // A repeated key keeps its last value.
        {R"({"a": 1, "a": 2})", JSONValue::object({{"a", 2}})},
        {"\"\\u00e9\\/\"", JSONValue("\xC3\xA9/")},
        // Not JSON, or not one value.
        {"", std::nullopt},
        {"{", std::nullopt},
        {"[1,]", std::nullopt},
        {"1 2", std::nullopt},
        {"NaN", std::nullopt},
        {"1e400", std::nullopt},
        {"'a'", std::nullopt},
        {"\"\xFF\"", std::nullopt},
        {"\"\\ud800\"", std::nullopt},
        {"\"a\nb\"", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const auto parsed = JSONValue::parse(test.text);
        ASSERT_EQ(parsed.has_value(), test.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->kind(), test.expected->kind());
            EXPECT_EQ(*parsed, *test.expected);
        }
    }
}

TEST(JSONValueTest, ParseRefusesNestingDeeperThanTheLimit) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(JSONValue::parse(nested(JSONValue::maxDepth)).has_value());
    EXPECT_FALSE(JSONValue::parse(nested(JSONValue::maxDepth + 1)).has_value());
    // Far deeper input fails cleanly instead of exhausting the stack.
    EXPECT_FALSE(JSONValue::parse(std::string(1000000, '[')).has_value());
}

TEST(JSONValueTest, IntAccessorTakesOnlyWholeNumbersBelowTenToTheFifteen) {
    const std::pair<JSONValue, std::optional<std::int64_t>> cases[] = {
        {JSONValue(7), 7},
        {JSONValue(3.0), 3},
        {JSONValue(3.5), std::nullopt},
        {JSONValue(-2.5), std::nullopt},
        {JSONValue(999999999999999.0), 999999999999999},
        {JSONValue(-999999999999999.0), -999999999999999},
        {JSONValue(1e15), std::nullopt},
        {JSONValue(-0.0), 0},
        {JSONValue(nan), std::nullopt},
        {JSONValue(infinity), std::nullopt},
        {JSONValue("3"), std::nullopt},
        {JSONValue(true), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.line());
        EXPECT_EQ(value.asInt(), expected);
    }
}

TEST(JSONValueTest, AccessorsAnswerOnlyForTheirOwnCase) {
    EXPECT_EQ(JSONValue(1).asBool(), std::nullopt);
    EXPECT_EQ(JSONValue(true).asBool(), true);
    EXPECT_EQ(JSONValue(5).asString(), nullptr);
    EXPECT_EQ(*JSONValue("x").asString(), "x");
    EXPECT_EQ(JSONValue("x").asArray(), nullptr);
    EXPECT_EQ(JSONValue(JSONValue::Array{}).asObject(), nullptr);

    const JSONValue object = JSONValue::object({{"a", 1}});
    ASSERT_NE(object.find("a"), nullptr);
    EXPECT_EQ(*object.find("a"), JSONValue(1));
    EXPECT_EQ(object.find("b"), nullptr);
    EXPECT_EQ(JSONValue(JSONObject{}).find("a"), nullptr);
    EXPECT_EQ(JSONValue(JSONValue::Array{JSONValue("a")}).find("a"), nullptr);
}

TEST(JSONValueTest, LineIsCompactSortedAndEscapesOnlyWhatJsonRequires) {
    const std::pair<JSONValue, std::string> cases[] = {
        {JSONValue::object({{"b", 1}, {"a", 2}}), R"({"a":2,"b":1})"},
        {JSONValue("a/b"), R"("a/b")"},
        {JSONValue("q\"b\\ \n\t\r\b\f\x01\x1F\x7F"), R"("q\"b\\ \n\t\r\b\f\u0001\u001f)"
                                                     "\x7F\""},
        {JSONValue("\xC3\xA9 \xE2\x80\x9C"), "\"\xC3\xA9 \xE2\x80\x9C\""},
        // Bytes that aren't UTF-8 never reach the output as they are.
        {JSONValue("a\xFF"
                   "b"),
         "\"a\xEF\xBF\xBD"
         "b\""},
        {JSONValue(JSONValue::Array{JSONValue(nan)}), "null"},
        {JSONValue::object({{"x", JSONValue::Array{1, JSONValue::object({{"z", infinity}})}}}), "null"},
        {JSONValue::object(
             {{"z", JSONValue::Array{JSONValue::object({{"d", 1}, {"c", nullptr}})}}, {"y", false}}),
         R"({"y":false,"z":[{"c":null,"d":1}]})"},
        {JSONValue(0.1), "0.1"},
        {JSONValue(-1.5e300), "-1.5e+300"},
        {JSONValue(INT64_MIN), "-9223372036854775808"},
        // Written plainly, the double -2^63 would read back as an int.
        {JSONValue(-9223372036854775808.0), "-9.223372036854776e+18"},
        {JSONValue(9223372036854775808.0), "9223372036854775808"},
        {JSONValue(JSONObject{}), "{}"},
        {JSONValue(JSONValue::Array{}), "[]"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(value.line(), expected);
    }
    EXPECT_THROW(JSONValue(JSONValue::Array{nan}).lineOrThrow(), JSONWriteError);
    EXPECT_EQ(JSONValue::object({{"a", 1}}).lineOrThrow(), R"({"a":1})");
}

TEST(JSONValueTest, LineRefusesNestingBeyondTheSharedLimit) {
    const auto nested = [](int depth) {
        JSONValue value = JSONValue::Array{};
        for (int i = 1; i < depth; ++i) {
            value = JSONValue::Array{std::move(value)};
        }
        return value;
    };
    const JSONValue deepest = nested(JSONValue::maxDepth);
    EXPECT_EQ(deepest.line(), std::string(JSONValue::maxDepth, '[') + std::string(JSONValue::maxDepth, ']'));
    EXPECT_EQ(nested(JSONValue::maxDepth + 2).line(), "null");
    EXPECT_THROW(nested(JSONValue::maxDepth + 2).lineOrThrow(), JSONWriteError);
}

TEST(JSONValueTest, LineReadsBackToAnEqualValue) {
    const auto parsed = JSONValue::parse(
        R"({"n":[0.1,1e300,-2.5e-8,12345678901234567890,-9223372036854775809,-7,0],"s":"\u0000\u2028/\"","o":{"b":{},"a":[[]]},"t":true})");
    ASSERT_TRUE(parsed.has_value());
    const auto again = JSONValue::parse(parsed->line());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *parsed);
}

TEST(JSONValueTest, EqualityAndHashFollowTheCasesAndIgnoreMemberOrder) {
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_EQ(JSONValue(0.0).hash(), JSONValue(-0.0).hash());
    EXPECT_NE(JSONValue(nan), JSONValue(nan));
    EXPECT_NE(JSONValue(nullptr), JSONValue(false));
    EXPECT_NE(JSONValue(JSONValue::Array{1, 2}), JSONValue(JSONValue::Array{2, 1}));

    JSONObject first;
    first.set("a", 1);
    first.set("b", JSONValue::Array{true});
    JSONObject second;
    second.set("b", JSONValue::Array{true});
    second.set("a", 1);
    EXPECT_EQ(JSONValue(first), JSONValue(second));
    EXPECT_EQ(JSONValue(first).hash(), JSONValue(second).hash());
    second.set("a", 2);
    EXPECT_NE(JSONValue(first), JSONValue(second));

    const std::unordered_set<JSONValue> set = {JSONValue(1), JSONValue(1.0), JSONValue("1"), JSONValue(1)};
    EXPECT_EQ(set.size(), 3u);
}

TEST(JSONValueTest, ObjectWithARepeatedKeyFromTheProgramStops) {
    EXPECT_DEATH(JSONValue::object({{"a", 1}, {"a", 2}}), "");
}

} // namespace
} // namespace halvenmoor
