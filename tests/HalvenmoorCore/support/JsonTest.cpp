#include "HalvenmoorCore/support/Json.h"

#include <iterator>

#include <gtest/gtest.h>

using namespace halvenmoor;

namespace {

struct Sample {
    std::string name;
    std::optional<Date> at;
    std::vector<std::int64_t> numbers;

    bool operator==(const Sample&) const = default;
};

} // namespace

namespace halvenmoor {
Json toJson(const Sample& s, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("name", s.name)
        .putIfPresent("at", s.at)
        .put("numbers", s.numbers)
        .done();
}
void fromJson(const Json& json, Sample& s, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "Sample");
    s.name = reader.required<std::string>("name");
    s.at = reader.optional<Date>("at");
    s.numbers = reader.value<std::vector<std::int64_t>>("numbers", {});
}
} // namespace halvenmoor

TEST(JsonWriter, WritesTheFixedByteForms) {
    struct Case {
        const char* input;
        JsonWriteOptions options;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"b":1,"a":{"d":[],"c":"x/y"}})", {.sortKeys = true}, R"({"a":{"c":"x\/y","d":[]},"b":1})"},
        {R"({"b":1,"a":2})", {}, R"({"b":1,"a":2})"},
        {R"({"a":"x/y"})", {.escapeSlashes = false}, R"({"a":"x/y"})"},
        {R"([86400.0, 1.5, -0.0, 1e300])", {}, "[86400,1.5,0,1e+300]"},
        {R"(["tab\there","nl\n","\u0001","é"])", {}, "[\"tab\\there\",\"nl\\n\",\"\\u0001\",\"é\"]"},
        // Escapes between plain runs, at both ends and side by side.
        {R"(["\"a\\b/c\b\f\r\u001f\u007fé/"])", {}, "[\"\\\"a\\\\b\\/c\\b\\f\\r\\u001f\x7F\xC3\xA9\\/\"]"},
        // More members than an object's members are ordered in without the heap.
        {R"({"r":1,"q":2,"p":3,"o":4,"n":5,"m":6,"l":7,"k":8,"j":9,"i":10,"h":11,"g":12,"f":13,"e":14,"d":15,"c":16,"b":17,"a":18})",
         {.sortKeys = true},
         R"({"a":18,"b":17,"c":16,"d":15,"e":14,"f":13,"g":12,"h":11,"i":10,"j":9,"k":8,"l":7,"m":6,"n":5,"o":4,"p":3,"q":2,"r":1})"},
        {R"({"a":[1,{"b":null}]})",
         {.pretty = true},
         "{\n  \"a\" : [\n    1,\n    {\n      \"b\" : null\n    }\n  ]\n}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writeJson(parseJson(c.input), c.options), c.expected) << c.input;
    }
}

TEST(JsonWriter, RepairsTextThatIsNotUTF8SoItReadsBack) {
    Json object = Json::object();
    object["k\xFF"] = Json::array({"a\xC3(b", "\xED\xA0\x80", "ok é"});
    const std::string written = writeJson(object);
    EXPECT_EQ(written, "{\"k\uFFFD\":[\"a\uFFFD(b\",\"\uFFFD\uFFFD\uFFFD\",\"ok é\"]}");
    EXPECT_EQ(writeJson(parseJson(written)), written);
}

TEST(JsonWriter, TellsTheSizeOfAStringWithoutWritingIt) {
    std::vector<std::string> texts{"",
                                   "plain",
                                   "a/b",
                                   "\"quoted\" \\ back",
                                   "tab\there\r\n",
                                   "\xC3\xA9t\xC3\xA9",
                                   "bad \xff \xC3( bytes"};
    for (int byte = 0; byte < 256; ++byte) {
        texts.push_back(std::string(1, static_cast<char>(byte)) + "x");
    }
    for (const JsonWriteOptions& options : {JsonWriteOptions{}, JsonWriteOptions{.escapeSlashes = false}}) {
        for (const std::string& text : texts) {
            EXPECT_EQ(jsonStringSize(text, options), writeJson(Json(text), options).size()) << text;
        }
    }
}

TEST(JsonWriter, RefusesNumbersJsonCannotHold) {
    EXPECT_THROW(writeJson(Json(std::numeric_limits<double>::quiet_NaN())), JsonError);
    EXPECT_THROW(writeJson(Json(std::numeric_limits<double>::infinity())), JsonError);
}

TEST(JsonParser, RefusesBadInputWithAnError) {
    const std::string deep(100000, '[');
    const std::string cases[] = {"",         "{",   "{\"a\":}",
                                 "[1,2",     "nul", "{} x",
                                 "\"\xff\"", deep,  std::string(300, '[') + std::string(300, ']')};
    for (const auto& input : cases) {
        EXPECT_THROW(parseJson(input), JsonError) << input.substr(0, 20);
    }
    EXPECT_NO_THROW(parseJson(std::string(200, '[') + std::string(200, ']')));
    // The limit counts open lists and objects: the outermost is depth 1.
    EXPECT_NO_THROW(parseJson(std::string(maxJsonDepth, '[') + std::string(maxJsonDepth, ']')));
    EXPECT_THROW(parseJson(std::string(maxJsonDepth + 1, '[') + std::string(maxJsonDepth + 1, ']')),
                 JsonError);
    EXPECT_THROW(parseJson(std::string(maxJsonDepth, '[') + "{}" + std::string(maxJsonDepth, ']')),
                 JsonError);
}

// The reader refuses what the library's own parser refuses, save nesting
// past maxJsonDepth, which the library takes; at the limit and under it, both
// read the same value. Lists and objects count alike, in any mix, whatever
// the innermost value.
TEST(JsonParser, HoldsTheNestingLimitWhereTheLibraryReadsOn) {
    const auto nested = [](int depth, const std::string& open, const std::string& inner,
                           const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += open;
        }
        text += inner;
        for (int i = 0; i < depth; ++i) {
            text += close;
        }
        return text;
    };
    const auto mixed = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += i % 2 == 0 ? "[" : "{\"k\":";
        }
        text += "0";
        for (int i = depth - 1; i >= 0; --i) {
            text += i % 2 == 0 ? "]" : "}";
        }
        return text;
    };
    const int limit = maxJsonDepth;
    ASSERT_EQ(limit, 256);
    struct Case {
        std::string what;
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {"empty lists at the limit", nested(limit, "[", "", "]"), true},
        {"empty lists one past it", nested(limit + 1, "[", "", "]"), false},
        {"lists around a number at the limit", nested(limit, "[", "1", "]"), true},
        {"lists around a number one past it", nested(limit + 1, "[", "1", "]"), false},
        {"objects at the limit", nested(limit - 1, "{\"a\":", "{}", "}"), true},
        {"objects one past it", nested(limit, "{\"a\":", "{}", "}"), false},
        {"objects around a text at the limit", nested(limit, "{\"a\":", "\"x\"", "}"), true},
        {"objects around a text one past it", nested(limit + 1, "{\"a\":", "\"x\"", "}"), false},
        {"lists and objects at the limit", mixed(limit), true},
        {"lists and objects one past it", mixed(limit + 1), false},
        {"past it in a second branch",
         "[" + nested(limit - 1, "[", "", "]") + "," + nested(limit, "[", "", "]") + "]", false},
        {"with space between the levels", nested(limit, "[ ", "", " ]"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json library = Json::parse(c.text); // takes every one of them
        if (c.read) {
            EXPECT_EQ(parseJson(c.text), library);
        } else {
            EXPECT_THROW(parseJson(c.text), JsonError);
        }
    }
}

// A list of records reads as the plain parser reads it: every element kept,
// in order, nested values whole.
TEST(JsonParser, ReadsLongListsOfRecordsWhole) {
    std::string text = "[";
    for (int i = 0; i < 5000; ++i) {
        text += (i == 0 ? "" : ",") + std::string(R"({"n":)") + std::to_string(i) +
                R"(,"inner":{"list":[1,{}]}})";
    }
    text += "]";
    const Json parsed = parseJson(text);
    ASSERT_EQ(parsed.size(), 5000u);
    EXPECT_EQ(parsed, Json::parse(text));
}

// Every shape of a large document reads whole. Read in the square of its
// size, any of them would take hours and meet the test run's time limit;
// LargeStoreFilesBench times them.
TEST(JsonParser, ReadsLargeDocumentsOfEveryShape) {
    std::string members = "{";
    for (int i = 0; i < 1000000; ++i) {
        members += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":" + std::to_string(i);
    }
    members += "}";
    std::string records = "[";
    for (int i = 0; i < 1000000; ++i) {
        records += i == 0 ? R"({"n":1})" : R"(,{"n":1})";
    }
    records += "]";
    const std::string deep = std::string(maxJsonDepth - 1, '[') + std::string(maxJsonDepth - 1, ']');
    std::string nested = "[";
    for (int i = 0; i < 4000; ++i) {
        nested += (i == 0 ? "" : ",") + deep;
    }
    nested += "]";
    struct Case {
        const char* shape;
        const std::string& text;
        std::size_t size;
    };
    for (const Case& c : {Case{"many members", members, 1000000}, Case{"a long array", records, 1000000},
                          Case{"deep nesting", nested, 4000}}) {
        const Json parsed = parseJson(c.text);
        EXPECT_EQ(parsed.size(), c.size) << c.shape;
    }
    EXPECT_EQ(parseJson(members)["k999999"], 999999);
}

// As reading into a map in document order would: the first member's place,
// the last member's value, in small objects and in large ones alike.
TEST(JsonParser, ARepeatedKeyKeepsItsFirstPlaceAndTakesItsLastValue) {
    EXPECT_EQ(writeJson(parseJson(R"({"b":1,"a":2,"b":3,"c":{"x":1,"x":[]}})")),
              R"({"b":3,"a":2,"c":{"x":[]}})");
    std::string text = "{";
    for (int i = 0; i < 5000; ++i) {
        text += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += R"(,"k5":-1,"k4999":-2,"k5":-3})";
    const Json parsed = parseJson(text);
    ASSERT_EQ(parsed.size(), 5000u);
    EXPECT_EQ(parsed["k5"], -3);
    EXPECT_EQ(parsed["k4999"], -2);
    EXPECT_EQ(std::next(parsed.begin(), 5).key(), "k5");
    EXPECT_EQ(std::prev(parsed.end()).key(), "k4999");
    EXPECT_EQ(parsed, Json::parse(text));
}

TEST(JsonParser, RefusesMoreValuesThanItsLimitsAllow) {
    // The array, 1, [2], 2, {"a":3} and 3.
    const std::string text = R"([1,[2],{"a":3}])";
    EXPECT_EQ(parseJson(text, {.maxValues = 6}), Json::parse(text));
    EXPECT_THROW(parseJson(text, {.maxValues = 5}), JsonError);
    // The array and maxValues - 1 zeros.
    std::string many = "[0";
    for (std::size_t i = 2; i < savedFileLimits.maxValues; ++i) {
        many += ",0";
    }
    EXPECT_EQ(parseJson(many + "]", savedFileLimits).size(), savedFileLimits.maxValues - 1);
    EXPECT_THROW(parseJson(many + ",0]", savedFileLimits), JsonError);
}

TEST(JsonParser, RefusesNestingDeeperThanItsLimitAllows) {
    struct Case {
        const char* text;
        bool read;
    };
    for (const Case& c : {Case{"[[0]]", true}, Case{"[[[0]]]", false}, Case{R"({"a":{"b":0}})", true},
                          Case{R"({"a":{"b":[]}})", false}, Case{"[[],[],[]]", true}}) {
        if (c.read) {
            EXPECT_EQ(parseJson(c.text, {.maxDepth = 2}), Json::parse(c.text)) << c.text;
        } else {
            EXPECT_THROW(parseJson(c.text, {.maxDepth = 2}), JsonError) << c.text;
        }
    }
    // A limit past the reader's own is the reader's own.
    const std::string deep = std::string(maxJsonDepth + 1, '[') + std::string(maxJsonDepth + 1, ']');
    EXPECT_THROW(parseJson(deep, {.maxDepth = maxJsonDepth * 2}), JsonError);
}

// A limit on one object's members counts each object on its own, nested
// ones too, and repeated keys as they come.
TEST(JsonParser, RefusesAnObjectOfMoreMembersThanItsLimitAllows) {
    struct Case {
        const char* text;
        bool read;
    };
    for (const Case& c :
         {Case{R"({"a":1,"b":2,"c":3})", true}, Case{R"({"a":1,"b":2,"c":3,"d":4})", false},
          Case{R"([{"a":1,"b":2,"c":3},{"a":1,"b":2,"c":3}])", true},
          Case{R"({"a":{"a":1,"b":2,"c":3,"d":4}})", false}, Case{R"({"a":1,"a":2,"a":3,"a":4})", false}}) {
        if (c.read) {
            EXPECT_EQ(parseJson(c.text, {.maxMembers = 3}), Json::parse(c.text)) << c.text;
        } else {
            EXPECT_THROW(parseJson(c.text, {.maxMembers = 3}), JsonError) << c.text;
        }
    }
}

TEST(JsonObjects, AnObjectOfDistinctKeysKeepsTheirOrder) {
    const Json object = objectOfDistinctKeys({{"b", Json(1)}, {"a", Json::array()}});
    EXPECT_EQ(writeJson(object), R"({"b":1,"a":[]})");
    EXPECT_EQ(writeJson(object, {.sortKeys = true}), R"({"a":[],"b":1})");
}

TEST(JsonObjects, AKeyWrittenAgainKeepsItsFirstPlaceAndTakesTheNewValue) {
    const Json object = JsonObjectWriter(JsonCodec::reference())
                            .put("b", 1)
                            .putJson("a", Json::array())
                            .put("b", std::string("again"))
                            .putIfPresent("c", std::optional<int>())
                            .done();
    EXPECT_EQ(writeJson(object), R"({"b":"again","a":[]})");
}

TEST(IsoDates, WholeSecondsOnlyAndUtc) {
    EXPECT_EQ(formatIsoDate(Date::fromUnix(1772389800.7)), "2026-03-01T18:30:00Z");
    EXPECT_EQ(formatIsoDate(Date{0}), "2001-01-01T00:00:00Z");
    EXPECT_EQ(formatIsoDate(Date{-0.5}), "2000-12-31T23:59:59Z");
    EXPECT_EQ(parseIsoDate("2026-03-01T18:30:00Z"), Date::fromUnix(1772389800));
    EXPECT_EQ(parseIsoDate("2026-03-01T19:30:00+01:00"), Date::fromUnix(1772389800));
    EXPECT_EQ(parseIsoDate("2024-02-29T00:00:00Z"), Date::fromUnix(1709164800));
    for (const char* bad :
         {"2026-03-01T18:30:00.5Z", "2026-03-01T18:30:00", "2026-03-01 18:30:00Z", "2026-13-01T00:00:00Z",
          "2025-02-29T00:00:00Z", "2026-03-01T24:00:00Z", "x", ""}) {
        EXPECT_FALSE(parseIsoDate(bad)) << bad;
    }
    EXPECT_THROW(formatIsoDate(Date{1e300}), JsonError);
    EXPECT_EQ(formatIsoDate(Date::fromUnix(Date::endUnix - 0.5)), "9999-12-31T23:59:59Z");
    EXPECT_THROW(formatIsoDate(Date::fromUnix(Date::endUnix)), JsonError);
    EXPECT_EQ(formatIsoDate(Date::fromUnix(Date::earliestUnix)), "0000-01-01T00:00:00Z");
}

// A date that can't be written back is refused as it is read, in both forms:
// once in a store's state it would make every later save fail.
TEST(IsoDates, DatesOutsideTheFourDigitYearsAreNotRead) {
    EXPECT_THROW(decodeDate(Json(1e12 * 2), JsonCodec::reference()), JsonError);
    EXPECT_THROW(decodeDate(Json(-1e12 * 2), JsonCodec::reference()), JsonError);
    EXPECT_THROW(decodeDate(Json("9999-12-31T23:59:59-01:00"), JsonCodec::iso()), JsonError);
    EXPECT_EQ(decodeDate(Json(Date::endUnix - 1 - Date::unixOffset), JsonCodec::reference()),
              Date::fromUnix(Date::endUnix - 1));
    EXPECT_EQ(decodeDate(Json("9999-12-31T23:59:59Z"), JsonCodec::iso()), Date::fromUnix(Date::endUnix - 1));
}

TEST(JsonObjects, TolerantReadingAndRoundTrips) {
    for (const auto& codec : {JsonCodec::iso(), JsonCodec::reference()}) {
        const Sample sample{"a/b", Date::fromUnix(1772389800), {1, -2}};
        const auto bytes = writeJson(encode(sample, codec), {.sortKeys = true});
        EXPECT_EQ(decode<Sample>(parseJson(bytes), codec), sample) << bytes;
    }
    const auto missing =
        decode<Sample>(parseJson(R"({"name":"x","at":null,"other":5})"), JsonCodec::reference());
    EXPECT_EQ(missing, (Sample{"x", std::nullopt, {}}));
    EXPECT_EQ(decode<Sample>(parseJson(R"({"name":"x","numbers":[3.0]})"), JsonCodec::reference()).numbers,
              std::vector<std::int64_t>{3});

    const char* bad[] = {R"({"at":1})",
                         R"({"name":null})",
                         R"({"name":1})",
                         R"({"name":"x","numbers":"1"})",
                         R"({"name":"x","numbers":[1.5]})",
                         R"({"name":"x","numbers":[1e30]})",
                         R"([])",
                         R"({"name":"x","at":"2026-03-01T18:30:00.1Z"})"};
    for (const char* input : bad) {
        EXPECT_THROW(decode<Sample>(parseJson(input), JsonCodec::iso()), JsonError) << input;
    }
}

TEST(TaggedValues, ExactlyOneKnownCaseKey) {
    constexpr std::array<std::string_view, 3> cases{"none", "timer", "delay"};
    EXPECT_EQ(readTagged(parseJson(R"({"none":{}})"), cases, "BlockLock").name, "none");
    EXPECT_EQ(readTagged(parseJson(R"({"delay":{"seconds":5},"bogus":1})"), cases, "BlockLock").name,
              "delay");
    for (const char* input : {R"({})", R"({"timer":{},"delay":{}})", R"({"bogus":{}})"}) {
        try {
            readTagged(parseJson(input), cases, "BlockLock");
            ADD_FAILURE() << input;
        } catch (const JsonError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_THROW(readTagged(parseJson(R"({"none":5})"), cases, "BlockLock"), JsonError);
    EXPECT_THROW(readTagged(parseJson(R"([])"), cases, "BlockLock"), JsonError);
    EXPECT_EQ(writeJson(tagged("delay", Json{{"seconds", 30}})), R"({"delay":{"seconds":30}})");
}
