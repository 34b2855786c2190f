#include "HalvenmoorCore/support/Base64.h"

#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytesOf(plain)) << encoded;
    }
}

TEST(Base64Test, RoundTripsEveryByteValueAndLength) {
    Bytes all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<std::uint8_t>(255 - i));
    }
    EXPECT_EQ(base64Encode(Bytes{0xFB, 0xFF}), "+/8="); // both non-alphanumeric digits
    for (std::size_t length = 0; length <= all.size(); ++length) {
        const Bytes bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << length;
    }
}

TEST(Base64Test, RefusesAnythingButCanonicalText) {
    const std::vector<std::string> refused = {
        "Zg",       // padding missing
        "Zg=",      // padding short
        "Zg===",    // too much padding
        "Z===",     // a lone digit can't make a byte
        "====",     //
        "Zh==",     // bits left over behind the last byte
        "Zm9=",     //
        "Zg==Zg==", // padding in the middle
        "Zg=A",     // data after padding
        "Zm9v\n",   // whitespace anywhere
        " Zm9v",    //
        "Zm 9v",    //
        "Zm-v",     // URL-safe alphabet
        "Zm_v",     //
        std::string("Zm\0v", 4),
        "Zm9v\xC3\xA9",
    };
    for (const auto& text : refused) {
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
    }
}

} // namespace
} // namespace halvenmoor
