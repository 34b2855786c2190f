#include "HalvenmoorCore/model/TypedCoordinate.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

TEST(TypedCoordinateTest, TheFormsMapSitesCopyRead) {
    const TypedCoordinate tower{48.85837, 2.29448};
    const TypedCoordinate sydney{-33.8688, 151.2093};
    const struct {
        const char* text;
        TypedCoordinate expected;
    } cases[] = {
        {"48.85837, 2.29448", tower},
        {"48.85837,2.29448", tower},
        {"  48.85837 2.29448\n", tower},
        {"48.85837;2.29448", tower},
        {"(48.85837, 2.29448)", tower},
        {"[48.85837, 2.29448]", tower},
        {"+48.85837, +2.29448", tower},
        {"48.85837° N, 2.29448° E", tower},
        {"48.85837N 2.29448E", tower},
        {"n 48.85837, e 2.29448", tower},
        {"2.29448° E, 48.85837° N", tower},
        {"2.29448, 48.85837 N", tower},
        {"geo:48.85837,2.29448", tower},
        {"GEO:48.85837,2.29448,35;u=10", tower},
        {"-33.8688, 151.2093", sydney},
        {"\xE2\x88\x92"
         "33.8688, 151.2093",
         sydney}, // the minus sign
        {"33.8688° S, 151.2093° E", sydney},
        {"S 33.8688 E 151.2093", sydney},
        {"\xE2\x80\x8E-33.8688\xD8\x8C 151.2093", sydney},         // a direction mark, the Arabic comma
        {"\xD9\xA4\xD9\xA8\xD9\xAB\xD9\xA5, \xD9\xA2", {48.5, 2}}, // Arabic digits and decimal separator
        {"48., .5", {48, 0.5}},
        {"90, 180", {90, 180}},
        {"-90, -180", {-90, -180}},
    };
    for (const auto& each : cases) {
        const auto read = readCoordinate(each.text);
        ASSERT_TRUE(std::holds_alternative<TypedCoordinate>(read)) << each.text;
        EXPECT_EQ(std::get<TypedCoordinate>(read), each.expected) << each.text;
    }
}

TEST(TypedCoordinateTest, AnythingElseIsRefusedWithItsReason) {
    const struct {
        const char* text;
        CoordinateError expected;
    } cases[] = {
        {"", CoordinateError::unreadable},
        {"48.85837", CoordinateError::unreadable},
        {"48.85837, 2.29448, 35", CoordinateError::unreadable},
        {"48,85837, 2,29448", CoordinateError::unreadable},
        {"48.8-2.3", CoordinateError::unreadable},
        {"48.8E5", CoordinateError::unreadable},
        {"4.8e1, 2", CoordinateError::unreadable},
        {"0x30, 2", CoordinateError::unreadable},
        {"inf, 2", CoordinateError::unreadable},
        {"nan, 2", CoordinateError::unreadable},
        {"48°51'30\" N, 2°17'40\" E", CoordinateError::unreadable},
        {"48.8 North, 2.2 East", CoordinateError::unreadable},
        {"48.8 N, 2.2 N", CoordinateError::unreadable},
        {"2.2 E, 48.8 E", CoordinateError::unreadable},
        {"S -33.8, 151.2", CoordinateError::unreadable},
        {"1.2.3, 4", CoordinateError::unreadable},
        {"Paris", CoordinateError::unreadable},
        {"48.8, 2.2 \xC3", CoordinateError::unreadable}, // broken UTF-8
        {"90.00001, 0", CoordinateError::latitudeRange},
        {"-91, 0", CoordinateError::latitudeRange},
        {"0, 180.5", CoordinateError::longitudeRange},
        {"95 N, 10 E", CoordinateError::latitudeRange},
        {"10 N, 195 E", CoordinateError::longitudeRange},
    };
    for (const auto& each : cases) {
        const auto read = readCoordinate(each.text);
        ASSERT_TRUE(std::holds_alternative<CoordinateError>(read)) << each.text;
        EXPECT_EQ(std::get<CoordinateError>(read), each.expected) << each.text;
    }
    EXPECT_EQ(std::get<CoordinateError>(readCoordinate(std::string(300, '1'))), CoordinateError::unreadable);
}

} // namespace
} // namespace halvenmoor
