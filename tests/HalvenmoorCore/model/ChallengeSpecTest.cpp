#include "HalvenmoorCore/model/ChallengeSpec.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/Words.h"
#include "HalvenmoorCore/support/Resources.h"
#include "LockTestSupport.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::readAs;
using testing::writeSorted;

TEST(ChallengeSpecTest, ClampsAndDescribesWithinTheStylesRange) {
    struct Case {
        ChallengeSpec spec;
        std::int64_t clampedCount;
        std::string description;
    };
    const Case cases[] = {
        {{ChallengeStyle::characters, 10}, 16, "16 random characters"},
        {{ChallengeStyle::characters, -5}, 16, "16 random characters"},
        {{ChallengeStyle::characters, 128}, 128, "128 random characters"},
        {{ChallengeStyle::characters, 513}, 512, "512 random characters"},
        {{ChallengeStyle::words, 1000}, 50, "50 random words"},
        {{ChallengeStyle::words, 3}, 3, "3 random words"},
        {{ChallengeStyle::words, 2}, 3, "3 random words"},
        {{ChallengeStyle::words, INT64_MIN}, 3, "3 random words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.spec.clamped(), (ChallengeSpec{c.spec.style, c.clampedCount}));
        EXPECT_EQ(c.spec.description(), c.description);
    }
    // Clamping is a view: the stored count stays what it was.
    EXPECT_NE((ChallengeSpec{ChallengeStyle::characters, 10}),
              (ChallengeSpec{ChallengeStyle::characters, 16}));
    EXPECT_EQ(ChallengeSpec::standard(), (ChallengeSpec{ChallengeStyle::characters, 128}));
}

TEST(ChallengeSpecTest, WritesTheFileForm) {
    EXPECT_EQ(writeSorted(ChallengeSpec::standard(), JsonCodec::iso()),
              R"({"count":128,"style":"characters"})");
    EXPECT_EQ(writeSorted(ChallengeSpec{ChallengeStyle::words, 7}, JsonCodec::reference()),
              R"({"count":7,"style":"words"})");
}

TEST(ChallengeSpecTest, ReadsOnlyWellFormedSpecsAndNeverClamps) {
    const auto codec = JsonCodec::reference();
    EXPECT_EQ(readAs<ChallengeSpec>(R"({"style":"words","count":7})", codec),
              (ChallengeSpec{ChallengeStyle::words, 7}));
    EXPECT_EQ(readAs<ChallengeSpec>(R"({"style":"characters","count":9000,"extra":1})", codec),
              (ChallengeSpec{ChallengeStyle::characters, 9000}));

    const char* refused[] = {
        R"({"style":"words"})",
        R"({"count":7})",
        R"({"style":"Words","count":7})",
        R"({"style":"","count":7})",
        R"({"style":3,"count":7})",
        R"({"style":"words","count":"7"})",
        R"({"style":"words","count":7.5})",
        R"({"style":"words","count":1e300})",
        R"({"style":"words","count":99999999999999999999})",
        R"({"style":null,"count":7})",
        R"(["words",7])",
        R"("words")",
        R"({"style":"words","count":7)",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(readAs<ChallengeSpec>(text, codec), JsonError);
    }
}

class WordsTest : public ::testing::Test {
  protected:
    std::filesystem::path write(const std::string& name, const std::string& contents) {
        return folder_.write(name, contents);
    }

    testing::TempFolder folder_;
};

TEST_F(WordsTest, ReadsAnArrayOfTextsUnchanged) {
    const auto path = write("words.json", R"(["amber", " brook", "amber", ""])");
    EXPECT_EQ(Words::load(path), (std::vector<std::string>{"amber", " brook", "amber", ""}));
}

TEST_F(WordsTest, AnythingButAnArrayOfTextsGivesTheEmptyList) {
    const char* damaged[] = {
        R"({"words":["amber"]})",
        R"(["amber", 3])",
        R"(["amber", null])",
        R"(["amber")",
        "",
        "\xff\xfe",
        "[[\"a\"]]",
    };
    for (const char* contents : damaged) {
        SCOPED_TRACE(contents);
        EXPECT_TRUE(Words::load(write("words.json", contents)).empty());
    }
    EXPECT_TRUE(Words::load(folder_ / "missing.json").empty());
    EXPECT_TRUE(Words::load(folder_.path()).empty()); // a folder, not a file
}

TEST_F(WordsTest, AllIsReadOnceFromTheResource) {
    const auto& first = Words::all();
    EXPECT_EQ(&first, &Words::all());
    const auto path = resourcePath("words.json");
    EXPECT_EQ(first, path ? Words::load(*path) : std::vector<std::string>{});
}

} // namespace
} // namespace halvenmoor
