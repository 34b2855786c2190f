#include "HalvenmoorCore/web/SiteListFile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Lines = std::vector<std::string>;
using Rules = std::vector<WebsiteRule>;

TEST(SiteListFile, ReadsTheEntriesOfAFile) {
    struct Case {
        std::string bytes;
        Lines expected;
    };
    const Case cases[] = {
        {"", {}},
        {"example.com", {"example.com"}},
        // Windows line ends, blank lines, lines of spaces and tabs, comments
        // (also after spaces) and a missing last line end.
        {"a.com\r\n\r\n   \r\n\t# note\r\n#b.com\r\n  c.com\t\r\nd.com", {"a.com", "c.com", "d.com"}},
        // A comma-separated line reaches the core whole.
        {"a.com,b.com\nc.com; d.com\n", {"a.com,b.com", "c.com; d.com"}},
        // Old Mac line ends and the other line separators end lines too.
        {"a.com\rb.com\xE2\x80\xA8"
         "c.com\xC2\x85"
         "d.com\fe.com",
         {"a.com", "b.com", "c.com", "d.com", "e.com"}},
        // A "#" inside a line keeps the line.
        {"a.com/#top\n", {"a.com/#top"}},
        // The byte order mark some editors write is not part of the first entry.
        {"\xEF\xBB\xBF"
         "a.com\n",
         {"a.com"}},
        {"\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A.com\n", {"\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A.com"}},
    };
    for (const auto& c : cases) {
        const auto entries = SiteListFile::entries(c.bytes);
        ASSERT_TRUE(entries) << c.bytes;
        EXPECT_EQ(*entries, c.expected) << c.bytes;
    }
}

TEST(SiteListFile, RefusesTextThatIsNotUTF8) {
    for (const std::string bytes : {"a.com\n\xFF\xFE", "caf\xE9.com\n", "\xC3"}) {
        EXPECT_FALSE(SiteListFile::entries(bytes)) << bytes;
    }
}

TEST(SiteListFile, ImportAddsEveryLineAndSaysWhatHappened) {
    Rules rules{{"kept.org", true}};
    const auto first = SiteListFile::import("# mine\r\na.com\r\nb.com\r\n\r\n", rules, false);
    EXPECT_EQ(first, (SiteListFile::Imported{SiteMessage::added(2, 0), false}));
    EXPECT_EQ(rules, (Rules{{"kept.org", true}, {"a.com", false}, {"b.com", false}}));

    // The same file again adds nothing and counts every line as there already.
    const auto again = SiteListFile::import("a.com\nb.com\n", rules, false);
    EXPECT_EQ(again, (SiteListFile::Imported{SiteMessage::added(0, 2), false}));
    EXPECT_EQ(rules.size(), 3u);
}

TEST(SiteListFile, ImportCountsTheLinesTheCoreRefuses) {
    Rules rules;
    const auto result = SiteListFile::import("a.com\nnot an address\nb.com\n!!\nc.com\n", rules, true);
    EXPECT_EQ(result, (SiteListFile::Imported{SiteMessage::imported(3, 0, 2), true}));
    EXPECT_EQ(rules, (Rules{{"a.com", true}, {"b.com", true}, {"c.com", true}}));
}

TEST(SiteListFile, ImportOfTextThatIsNotUTF8ChangesNothing) {
    Rules rules{{"a.com", false}};
    const auto result = SiteListFile::import("b.com\n\xFF\n", rules, false);
    EXPECT_EQ(result, (SiteListFile::Imported{SiteMessage::unreadableFile(), true}));
    EXPECT_EQ(rules, (Rules{{"a.com", false}}));
}

TEST(SiteListFile, ExportWritesOneLineFeedAfterEachPattern) {
    EXPECT_EQ(SiteListFile::content({"a.com", "search:cats", "b.org/news"}),
              "a.com\nsearch:cats\nb.org/news\n");
    EXPECT_EQ(SiteListFile::content({"a.com"}), "a.com\n");
    // What an export reads back is what it wrote.
    EXPECT_EQ(SiteListFile::entries(SiteListFile::content({"a.com", "b.com"})), (Lines{"a.com", "b.com"}));
}

TEST(SiteListFile, PromptLineKeepsTheWordAsTyped) {
    EXPECT_EQ(SiteListFile::promptLine("url", "ads"), "url:ads");
    EXPECT_EQ(SiteListFile::promptLine("search", " two words "), "search: two words ");
}

} // namespace
} // namespace halvenmoor
