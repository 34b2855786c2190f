#include "HalvenmoorCore/stores/PlacesFile.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Crypto.h"

namespace halvenmoor {
namespace {

const Bytes key(32, 7);

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<Place> twoPlaces() {
    return {Place{Uuid::random(), "Home", 52.52, 13.405, 200},
            Place{Uuid::random(), "Masjid", -33.8688, 151.2093, 350.5}};
}

TEST(PlacesFileTest, SealsNonceCiphertextAndTagThatOpenBackToThePlaces) {
    const auto places = twoPlaces();
    const Bytes sealed = PlacesFile::seal(places, key);
    const std::string plaintext = PlacesFile::encode(places);
    EXPECT_EQ(sealed.size(), 12 + plaintext.size() + 16);

    const auto opened = PlacesFile::open(text(sealed), key);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plaintext);
    const auto decoded = PlacesFile::decode(*opened);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->elements, places);
    EXPECT_FALSE(decoded->skipped);
    // A fresh nonce every time: two seals of one list differ.
    EXPECT_NE(PlacesFile::seal(places, key), sealed);
}

TEST(PlacesFileTest, AnyOtherKeyAChangedByteOrAShortFileDoesNotOpen) {
    const std::string sealed = text(PlacesFile::seal(twoPlaces(), key));
    EXPECT_FALSE(PlacesFile::open(sealed, Bytes(32, 8)));
    EXPECT_FALSE(PlacesFile::open(sealed, Bytes(16, 7)));
    std::string changed = sealed;
    changed[20] = static_cast<char>(changed[20] ^ 1);
    EXPECT_FALSE(PlacesFile::open(changed, key));
    // Nonce and tag alone (28 bytes) open to an empty text; one byte less never opens.
    const std::string bare = text(aesGcmSeal("", key));
    ASSERT_EQ(bare.size(), 28u);
    EXPECT_EQ(PlacesFile::open(bare, key), std::string());
    EXPECT_FALSE(PlacesFile::open(bare.substr(0, 27), key));
    EXPECT_FALSE(PlacesFile::open(sealed.substr(0, 27), key));
    EXPECT_FALSE(PlacesFile::open("", key));
}

TEST(PlacesFileTest, DecodesWhatItCanAndRefusesWhatIsNoArray) {
    const auto id = Uuid::random();
    const auto decoded =
        PlacesFile::decode(R"([{"radius":100,"longitude":2,"latitude":1,"name":"A","id":")" + id.text() +
                           R"("},{"name":"no id","latitude":1,"longitude":2,"radius":3}])");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->elements.size(), 1u);
    EXPECT_EQ(decoded->elements[0].id, id);
    EXPECT_TRUE(decoded->skipped);
    EXPECT_FALSE(PlacesFile::decode(R"({"places":[]})"));
    EXPECT_FALSE(PlacesFile::decode("not json"));
}

TEST(PlacesFileTest, TheMarkerAcceptsOnlyOneFiniteDecimalNumber) {
    const Date moment = Date::fromUnix(1797327005.125);
    EXPECT_EQ(PlacesFile::markerText(moment), "1797327005.125");
    EXPECT_EQ(PlacesFile::readMarker(PlacesFile::markerText(moment)), moment);
    const Date odd = Date::fromUnix(1797327005.1);
    EXPECT_EQ(PlacesFile::readMarker(PlacesFile::markerText(odd)), odd);
    for (const char* bad : {"", " 1797327005", "1797327005\n", "nan", "NaN", "inf", "-inf", "infinity",
                            "1e400", "12abc", "0x10"}) {
        EXPECT_FALSE(PlacesFile::readMarker(bad)) << bad;
    }
}

} // namespace
} // namespace halvenmoor
