#include "HalvenmoorCore/support/Crypto.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

Bytes textBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

struct Pbkdf2Case {
    std::string password;
    std::string salt;
    unsigned iterations;
    std::string expectedHex;
};

TEST(CryptoTest, Pbkdf2MatchesKnownAnswers) {
    using namespace std::string_literals;
    const std::vector<Pbkdf2Case> cases = {
        // The two PBKDF2-HMAC-SHA-256 vectors published with scrypt.
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        // The password is taken byte for byte: an embedded NUL doesn't end
        // it, and UTF-8 isn't normalised or re-encoded.
        {"pa\0ss"s, "salt", 2, "128d9af1c5fda77088c82d93e53e1147d78ff81dcdd1d4384349aa7fc63c5ad5"},
        {"pa", "salt", 2, "3fd367ba24c7ce9ce70e3cca573a3713117841b9cca147fbc91c0af8562cf8cd"},
        {"caf\xc3\xa9", "salt", 2, "2034af7ab20f2b5e607a01a7e8c2da21982b42b056da504f215b7a717ff97635"},
    };
    for (const auto& c : cases) {
        const Bytes expected = fromHex(c.expectedHex);
        EXPECT_EQ(pbkdf2Sha256(c.password, textBytes(c.salt), c.iterations, expected.size()), expected)
            << "password of " << c.password.size() << " bytes, " << c.iterations << " rounds";
    }
}

TEST(CryptoTest, Pbkdf2RefusesZeroRoundsAndAllowsEmptyInputs) {
    EXPECT_THROW(pbkdf2Sha256("secret", textBytes("salt"), 0, 32), std::invalid_argument);
    EXPECT_TRUE(pbkdf2Sha256("secret", textBytes("salt"), 1, 0).empty());
    EXPECT_EQ(pbkdf2Sha256("", Bytes{}, 1, 32).size(), 32u);
}

TEST(CryptoTest, Sha256MatchesKnownAnswers) {
    const auto check = [](std::string_view data, std::string_view hex) {
        const auto digest = sha256(data);
        EXPECT_EQ(Bytes(digest.begin(), digest.end()), fromHex(hex)) << data;
    };
    check("abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    check("", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    check("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(CryptoTest, ConstantTimeEqualsTable) {
    struct Case {
        Bytes a;
        Bytes b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {{}, {}, true},
        {{1, 2, 3}, {1, 2, 3}, true},
        {{0, 2, 3}, {1, 2, 3}, false},       // first byte differs
        {{1, 2, 3}, {1, 2, 4}, false},       // only the last byte differs
        {{1, 2, 3}, {1, 2}, false},          // a prefix is not equal
        {{}, {0}, false},                    // nor is the empty string
        {{0xFF, 0x00}, {0x00, 0xFF}, false}, // differences that would cancel in a sum
    };
    for (const auto& c : cases) {
        EXPECT_EQ(constantTimeEquals(c.a, c.b), c.equal);
        EXPECT_EQ(constantTimeEquals(c.b, c.a), c.equal);
    }
}

TEST(CryptoTest, SecureRandomBytesFillsTheRequestedLength) {
    EXPECT_TRUE(secureRandomBytes(0).empty());
    const Bytes first = secureRandomBytes(32);
    const Bytes second = secureRandomBytes(32);
    ASSERT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
    EXPECT_NE(first, Bytes(32, 0));
}

} // namespace
} // namespace halvenmoor
