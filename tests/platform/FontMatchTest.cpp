#include "platform/FontMatch.h"

#include <set>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/OnboardingQuote.h"
#include "HalvenmoorCore/model/Verse.h"
#include "tests/support/ProcessTestSupport.h"

namespace halvenmoor {
namespace {

TEST(FontMatch, FindsTheFamilyThisSystemPicksForArabic) {
    const auto family = matchedFontFamily("ar");
    ASSERT_TRUE(family) << "fc-match found no font for Arabic: run scripts/install-deps";
    EXPECT_FALSE(family->empty());
    EXPECT_EQ(family->find('\n'), std::string::npos);
}

TEST(FontMatch, RunsNothingForWhatIsNotALanguageTag) {
    for (const char* tag : {"", ":lang=ar", "ar:family=x", "ar family", "ar\n", "-f", "ar-", "1ar"}) {
        EXPECT_EQ(matchedFontFamily(tag), std::nullopt) << tag;
    }
}

// The scalars of well-formed UTF-8 text.
std::set<char32_t> scalarsOf(std::string_view text) {
    std::set<char32_t> scalars;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t scalar = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            scalar = (scalar << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        scalars.insert(scalar);
        i += length;
    }
    return scalars;
}

// The first face the block page names for Arabic is one the install script
// installs, and it has every letter and mark of the verses and sayings, so
// none shows as a box.
TEST(FontMatch, TheFirstArabicFaceOfTheBlockPageHasEveryMarkOfTheVerses) {
    std::set<char32_t> used;
    for (const Verse& verse : Verses::all()) {
        used.merge(scalarsOf(verse.arabic));
    }
    for (const OnboardingQuote& quote : OnboardingQuote::all()) {
        used.merge(scalarsOf(quote.arabic));
    }
    ASSERT_FALSE(Verses::all().empty()) << "the verses weren't found";
    std::string charset;
    for (const char32_t scalar : used) {
        // ASCII (spaces, brackets) is drawn by any face.
        if (scalar >= 0x80) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%s%x", charset.empty() ? "" : " ", static_cast<unsigned>(scalar));
            charset += hex;
        }
    }
    const testing::ProcessResult listed =
        testing::runProcess({"/usr/bin/fc-list", "Noto Naskh Arabic:charset=" + charset, "family"}, "");
    EXPECT_NE(listed.out.find("Noto Naskh Arabic"), std::string::npos)
        << "no installed Noto Naskh Arabic has every character (run scripts/install-deps): " << charset;
}

} // namespace
} // namespace halvenmoor
