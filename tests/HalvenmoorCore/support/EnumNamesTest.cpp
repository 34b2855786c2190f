#include "HalvenmoorCore/support/EnumNames.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

enum class Shade { light, dark };

constexpr EnumNames<Shade, 2> shadeNames{"Shade", {"light", "dark"}};

TEST(EnumNames, TextsReadBackToTheirCases) {
    for (const Shade shade : {Shade::light, Shade::dark}) {
        EXPECT_EQ(shadeNames.parseRaw(shadeNames.rawText(shade)), shade);
        EXPECT_EQ(shadeNames.fromJson(shadeNames.toJson(shade)), shade);
    }
    EXPECT_EQ(writeJson(shadeNames.toJson(Shade::dark)), "\"dark\"");
    static_assert(shadeNames.rawText(Shade::dark) == "dark");
    static_assert(shadeNames.parseRaw("light") == Shade::light);
}

TEST(EnumNames, RefusesOtherTextsAndValues) {
    EXPECT_EQ(shadeNames.parseRaw("Dark"), std::nullopt);
    EXPECT_EQ(shadeNames.parseRaw(""), std::nullopt);
    const std::pair<Json, std::string> cases[] = {
        {Json("Dark"), "Cannot initialize Shade from invalid value \"Dark\"."},
        {Json(1), "Expected text but found a number instead."},
        {Json(nullptr), "Expected text but found null instead."},
    };
    for (const auto& [json, message] : cases) {
        try {
            shadeNames.fromJson(json);
            ADD_FAILURE() << json.dump();
        } catch (const JsonError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

} // namespace
} // namespace halvenmoor
