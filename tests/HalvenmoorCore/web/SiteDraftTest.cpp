#include "HalvenmoorCore/web/SiteDraft.h"

#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/web/SiteEntry.h"

namespace halvenmoor {

// Readable failure output.
void PrintTo(const SiteMessage& message, std::ostream* out) {
    *out << "SiteMessage(" << static_cast<int>(message.kind()) << ", host=" << message.host()
         << ", part=" << message.part() << ", text=" << message.text()
         << ", suggestion=" << message.suggestion() << ", counts=" << message.count() << "/"
         << message.already() << "/" << message.skipped() << "/" << message.more() << ")";
    if (message.first()) {
        *out << " first: ";
        PrintTo(*message.first(), out);
    }
}

void PrintTo(const SiteEntry& entry, std::ostream* out) {
    if (entry.pattern()) {
        *out << "ok(" << entry.pattern()->canonical() << ")";
        if (entry.note()) {
            *out << " note ";
            PrintTo(*entry.note(), out);
        }
    } else {
        *out << "bad ";
        PrintTo(*entry.reason(), out);
    }
}

namespace {

using Rules = std::vector<WebsiteRule>;

TEST(SiteEntry, ReadsOneEntry) {
    struct Case {
        std::string_view text;
        bool exception;
        SiteEntry expected;
    };
    const Case cases[] = {
        {"  Example.org \n", false, SiteEntry::ok(SitePattern::host("example.org"))},
        {"*", false, SiteEntry::ok(SitePattern::everything())},
        {"*", true, SiteEntry::bad(SiteMessage::exceptionIsEverything())},
        {"https://example.org/news/today?id=3", false,
         SiteEntry::ok(SitePattern::host("example.org"),
                       SiteMessage::addedAll("example.org", "example.org/news"))},
        {"https://example.org/news/today?id=3", true,
         SiteEntry::bad(SiteMessage::oneLink("example.org/news"))},
        {"https://example.org/news", true, SiteEntry::ok(SitePattern::path("example.org", "/news"))},
        {"example.org/news?x", false,
         SiteEntry::ok(SitePattern::host("example.org"),
                       SiteMessage::addedAll("example.org", "example.org/news"))},
        {"example.org/news", false, SiteEntry::ok(SitePattern::path("example.org", "/news"))},
        // A link to the site itself is just the site.
        {"https://www.example.org/?ref=x", false, SiteEntry::ok(SitePattern::host("example.org"))},
        {"search:cats and dogs", false, SiteEntry::ok(SitePattern::search("cats and dogs"))},
        {"mysite", false, SiteEntry::bad(SiteMessage::incomplete("mysite", "mysite.com"))},
        {" MySite ", true, SiteEntry::bad(SiteMessage::incomplete("MySite", "mysite.com"))},
        {"search:a", false, SiteEntry::bad(SiteMessage::shortWord())},
        {"Word:!!", false, SiteEntry::bad(SiteMessage::shortWord())},
        {"exa*mple.org", false, SiteEntry::bad(SiteMessage::starPlace())},
        {"%%%", false, SiteEntry::bad(SiteMessage::notAddress("%%%"))},
        {"  ", false, SiteEntry::bad(SiteMessage::notAddress(""))},
        {"café", false, SiteEntry::bad(SiteMessage::notAddress("café"))},
        // Texts whose stored form would read back as something wider: the
        // second "www" label would go too, and so would the path.
        {"www.www.example.org", true, SiteEntry::bad(SiteMessage::notAddress("www.www.example.org"))},
        {std::string_view("m.g/a\0\0 \f/*", 11), true,
         SiteEntry::bad(SiteMessage::notAddress(std::string("m.g/a\0\0 \f/*", 11)))},
        {"example.org/ /*", true, SiteEntry::bad(SiteMessage::notAddress("example.org/ /*"))},
        {"www.example.org/www", true, SiteEntry::ok(SitePattern::path("example.org", "/www"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SiteEntry::read(c.text, c.exception), c.expected) << c.text << " exception " << c.exception;
    }
}

// Each kind of entry just under and just over its length.
TEST(SiteEntry, RefusesEntriesLongerThanTheirKindMayBe) {
    const std::string host253 = std::string(239, 'h') + "." + std::string(8, 'a') + ".test";
    const std::string text4000 = std::string(3994, 't') + " words";
    const auto accents = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += "\u00e9";
        }
        return text;
    };
    struct Case {
        std::string text;
        std::optional<std::size_t> limit; // none: accepted
    };
    const Case cases[] = {
        {host253, std::nullopt},
        {"h" + host253, 253},
        {"https://" + host253 + "/page", std::nullopt},
        {"https://h" + host253 + "/page", 253},
        {host253 + "/" + std::string(4000 - 254, 'p'), std::nullopt},
        {host253 + "/" + std::string(4001 - 254, 'p'), 4000},
        {"*." + std::string(253, 'x'), std::nullopt},
        {"*." + std::string(254, 'x'), 253},
        {"url:" + text4000.substr(4), std::nullopt},
        {"url:" + text4000.substr(3), 4000},
        {"search:" + text4000.substr(7), std::nullopt},
        {"search:" + text4000.substr(6), 4000},
        {"word:" + text4000.substr(5), std::nullopt},
        {"word:" + text4000.substr(4), 4000},
        // Counted in characters, not bytes.
        {"url:" + std::string(1998, 'a') + accents(1998), std::nullopt},
        {"url:" + std::string(1998, 'a') + accents(1999), 4000},
        // White space between pieces counts once, in ASCII and beside
        // other letters alike.
        {"url:" + std::string(1997, 'a') + " \t\r\n " + std::string(1998, 'b'), std::nullopt},
        {"url:" + std::string(1997, 'a') + " \t\r\n " + std::string(1999, 'b'), 4000},
        {"url:" + std::string(1997, 'a') + " \t\r\n " + std::string(1997, 'b') + accents(1), std::nullopt},
        {"url:" + std::string(1997, 'a') + " \t\r\n " + std::string(1998, 'b') + accents(1), 4000},
        // A text too long to be anything is refused as too long, not quoted.
        {std::string(5000, 'z'), 4000},
    };
    for (const auto& c : cases) {
        const SiteEntry read = SiteEntry::read(c.text, false);
        if (c.limit) {
            EXPECT_EQ(read, SiteEntry::bad(SiteMessage::tooLong(*c.limit))) << c.text.size();
        } else {
            EXPECT_TRUE(read.pattern()) << c.text.size();
        }
    }
}

TEST(SiteDraft, CommittingAnEmptyDraftClearsIt) {
    for (std::string text : {"", "  \n\t", "\r\n"}) {
        SiteDraft draft;
        draft.text = text;
        draft.editing = "example.org";
        draft.show(SiteMessage::alreadyThere(), true);
        Rules rules{{"example.org", false}};
        EXPECT_TRUE(draft.isEmpty());
        EXPECT_TRUE(draft.commit(rules, false));
        EXPECT_EQ(draft.text, "");
        EXPECT_EQ(draft.editing, std::nullopt);
        EXPECT_EQ(draft.message, SiteMessage::alreadyThere());
        EXPECT_TRUE(draft.isProblem);
        EXPECT_EQ(rules, (Rules{{"example.org", false}}));
    }
}

TEST(SiteDraft, CommitSplitsAndReports) {
    struct Case {
        std::string name;
        Rules before;
        std::string text;
        bool exception;
        bool result;
        Rules after;
        std::string leftover;
        std::optional<SiteMessage> message;
        bool isProblem;
    };
    const Case cases[] = {
        {"three hosts",
         {},
         "example.org, news.example.org;sports.example.org",
         false,
         true,
         {{"example.org", false}, {"news.example.org", false}, {"sports.example.org", false}},
         "",
         SiteMessage::added(3, 0),
         false},
        {"a search is one entry",
         {},
         "  search:cats, and; dogs",
         false,
         true,
         {{"search:cats, and; dogs", false}},
         "",
         std::nullopt,
         false},
        {"typed twice",
         {{"example.org", false}},
         "example.org",
         false,
         true,
         {{"example.org", false}},
         "",
         SiteMessage::alreadyThere(),
         false},
        {"the same text as the other flag is new",
         {{"example.org", false}},
         "example.org",
         true,
         true,
         {{"example.org", false}, {"example.org", true}},
         "",
         std::nullopt,
         false},
        {"a pasted link shows its note",
         {},
         "https://example.org/news/today?id=3",
         false,
         true,
         {{"example.org", false}},
         "",
         SiteMessage::addedAll("example.org", "example.org/news"),
         false},
        {"refused exception link",
         {},
         "https://example.org/news/today?id=3",
         true,
         false,
         {},
         "https://example.org/news/today?id=3",
         SiteMessage::oneLink("example.org/news"),
         true},
        {"the refused word stays",
         {},
         "good.example bad",
         false,
         false,
         {{"good.example", false}},
         "bad",
         SiteMessage::incomplete("bad", "bad.com"),
         true},
        {"several refusals",
         {},
         "x\ny",
         false,
         false,
         {},
         "x y",
         SiteMessage::refused(SiteMessage::incomplete("x", "x.com"), 1),
         true},
        {"my site is two words",
         {},
         "my site",
         false,
         false,
         {},
         "my site",
         SiteMessage::refused(SiteMessage::incomplete("my", "my.com"), 1),
         true},
        {"only separators",
         {{"example.org", false}},
         ",",
         false,
         true,
         {{"example.org", false}},
         "",
         SiteMessage::added(0, 0),
         false},
        {"repeats within one paste",
         {{"a.example", false}},
         "a.example b.example B.example",
         false,
         true,
         {{"a.example", false}, {"b.example", false}},
         "",
         SiteMessage::added(1, 2),
         false},
        {"everything as exception",
         {},
         "*",
         true,
         false,
         {},
         "*",
         SiteMessage::exceptionIsEverything(),
         true},
        {"everything blocked", {}, "*", false, true, {{"*", false}}, "", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SiteDraft draft;
        draft.text = c.text;
        Rules rules = c.before;
        EXPECT_FALSE(draft.isEmpty()) << c.name;
        EXPECT_EQ(draft.commit(rules, c.exception), c.result) << c.name;
        EXPECT_EQ(rules, c.after) << c.name;
        EXPECT_EQ(draft.text, c.leftover) << c.name;
        EXPECT_EQ(draft.message, c.message) << c.name;
        EXPECT_EQ(draft.isProblem, c.isProblem) << c.name;
        EXPECT_EQ(draft.editing, std::nullopt) << c.name;
    }
}

TEST(SiteDraft, EditingReplacesInPlaceOrRemoves) {
    const Rules start{
        {"a.example", false}, {"example.org", false}, {"example.net", false}, {"example.org", true}};
    struct Case {
        std::string name;
        std::string edited;
        std::string text;
        Rules after;
    };
    const Case cases[] = {
        {"replaced in place",
         "example.org",
         "example.com",
         {{"a.example", false}, {"example.com", false}, {"example.net", false}, {"example.org", true}}},
        {"into another rule's pattern",
         "example.org",
         "Example.NET",
         {{"a.example", false}, {"example.net", false}, {"example.org", true}}},
        {"into itself", "example.org", "example.org/", start},
        {"edited rule gone: appended",
         "gone.example",
         "new.example",
         {{"a.example", false},
          {"example.org", false},
          {"example.net", false},
          {"example.org", true},
          {"new.example", false}}},
        {"edited rule gone, duplicate: nothing", "gone.example", "example.net", start},
    };
    for (const auto& c : cases) {
        SiteDraft draft;
        draft.show(SiteMessage::shortWord(), true);
        draft.edit(c.edited);
        EXPECT_EQ(draft.text, c.edited);
        EXPECT_EQ(draft.message, std::nullopt);
        EXPECT_FALSE(draft.isProblem);
        draft.text = c.text;
        Rules rules = start;
        EXPECT_TRUE(draft.commit(rules, false)) << c.name;
        EXPECT_EQ(rules, c.after) << c.name;
        EXPECT_EQ(draft, SiteDraft{}) << c.name;
    }

    // A refused edit leaves the draft and the list as they were, and an
    // edited text is one entry even with spaces in it.
    SiteDraft draft;
    draft.edit("example.org");
    draft.text = "example.com example.net";
    Rules rules = start;
    EXPECT_FALSE(draft.commit(rules, false));
    EXPECT_EQ(rules, start);
    EXPECT_EQ(draft.text, "example.com example.net");
    EXPECT_EQ(draft.editing, "example.org");
    EXPECT_EQ(draft.message, SiteMessage::notAddress("example.com example.net"));
    EXPECT_TRUE(draft.isProblem);

    // An edit that turns a path into a pasted link keeps the note.
    draft.text = "https://example.org/a/b?c";
    EXPECT_TRUE(draft.commit(rules, false));
    EXPECT_EQ(draft.message, SiteMessage::addedAll("example.org", "example.org/a"));
    EXPECT_FALSE(draft.isProblem);
}

TEST(SiteDraft, AddCountsAndSummarises) {
    Rules rules{{"example.org", true}};
    auto added =
        SiteDraft::add({"https://x.example/a?b", "example.org", "bad", "x.example", "%%"}, rules, true);
    EXPECT_EQ(added.added, 1u);
    EXPECT_EQ(added.already, 1u);
    EXPECT_TRUE(added.notes.empty());
    ASSERT_EQ(added.bad.size(), 3u);
    EXPECT_EQ(added.bad[0].entry, "https://x.example/a?b");
    EXPECT_EQ(added.bad[0].reason, SiteMessage::oneLink("x.example/a"));
    EXPECT_EQ(added.message(), SiteMessage::refused(SiteMessage::oneLink("x.example/a"), 2));
    EXPECT_EQ(rules, (Rules{{"example.org", true}, {"x.example", true}}));

    // The flag is part of a rule: the site beside its exception is new, once.
    auto sites = SiteDraft::add({"example.org", "EXAMPLE.org", "x.example"}, rules, false);
    EXPECT_EQ(sites.added, 2u);
    EXPECT_EQ(sites.already, 1u);
    EXPECT_EQ(
        rules,
        (Rules{{"example.org", true}, {"x.example", true}, {"example.org", false}, {"x.example", false}}));

    Rules untouched;
    auto none = SiteDraft::add({}, untouched, false);
    EXPECT_EQ(none, SiteDraft::Added{});
    EXPECT_EQ(none.message(), SiteMessage::added(0, 0));
}

TEST(SiteMessage, ComparesAndHashesByCaseAndParameters) {
    std::unordered_set<SiteMessage> messages{
        SiteMessage::added(1, 0),
        SiteMessage::added(0, 1),
        SiteMessage::imported(1, 0, 0),
        SiteMessage::added(1, 0),
        SiteMessage::incomplete("a", "a.com"),
        SiteMessage::notAddress("a"),
        SiteMessage::refused(SiteMessage::notAddress("a"), 1),
        SiteMessage::refused(SiteMessage::notAddress("b"), 1),
    };
    EXPECT_EQ(messages.size(), 7u);
    SiteMessage refused = SiteMessage::refused(SiteMessage::shortWord(), 4);
    ASSERT_NE(refused.first(), nullptr);
    EXPECT_EQ(refused.first()->kind(), SiteMessage::Kind::shortWord);
    EXPECT_EQ(refused.more(), 4u);
    EXPECT_EQ(SiteMessage::shortWord().first(), nullptr);
}

} // namespace
} // namespace halvenmoor
