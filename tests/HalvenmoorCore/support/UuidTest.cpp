#include "HalvenmoorCore/support/Uuid.h"

#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

constexpr std::array<std::uint8_t, 16> sampleBytes = {0x12, 0x3E, 0x45, 0x67, 0xE8, 0x9B, 0x12, 0xD3,
                                                      0xA4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x0A};

TEST(UuidTest, ParsesEitherCaseAndWritesUpperCase) {
    for (const char* text : {"123E4567-E89B-12D3-A456-42661417400A", "123e4567-e89b-12d3-a456-42661417400a",
                             "123e4567-E89b-12D3-a456-42661417400A"}) {
        const auto id = Uuid::parse(text);
        ASSERT_TRUE(id) << text;
        EXPECT_EQ(id->bytes, sampleBytes) << text;
        EXPECT_EQ(id->text(), "123E4567-E89B-12D3-A456-42661417400A");
    }
    EXPECT_EQ(Uuid::parse("00000000-0000-0000-0000-000000000000"), Uuid{});
    EXPECT_EQ(Uuid{}.text(), "00000000-0000-0000-0000-000000000000");
}

TEST(UuidTest, RefusesOtherForms) {
    const std::vector<std::string> refused = {
        "",
        "123E4567-E89B-12D3-A456-42661417400",     // 35 characters
        "123E4567-E89B-12D3-A456-42661417400AB",   // 37 characters
        "123E4567E89B12D3A45642661417400A",        // no hyphens
        "{123E4567-E89B-12D3-A456-42661417400A}",  // braces
        "123E456-7E89B-12D3-A456-42661417400A",    // hyphen moved
        "123E4567-E89B-12D3-A456_42661417400A",    // another separator
        "123E4567-E89B-12D3-A456-42661417400G",    // not hex
        "123E4567-E89B-12D3-A456-4266141740 A",    // space
        "123E4567-E89B-12D3-A456-+2661417400A",    // sign
        "123E4567-E89B-12D3-A456-42661417400\xC3", // stray byte
    };
    for (const auto& text : refused) {
        EXPECT_EQ(Uuid::parse(text), std::nullopt) << text;
    }
}

TEST(UuidTest, RandomIsVersionFourAndDistinct) {
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid id = Uuid::random();
        EXPECT_EQ(id.bytes[6] >> 4, 4);
        EXPECT_EQ(id.bytes[8] & 0xC0, 0x80);
        EXPECT_EQ(Uuid::parse(id.text()), id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
} // namespace halvenmoor
