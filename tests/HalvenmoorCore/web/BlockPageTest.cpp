#include "HalvenmoorCore/web/BlockPage.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

// Content the test sets; counts how often the page asked for its texts.
class TestContent final : public BlockPageContent {
  public:
    Inputs current;
    std::vector<Verse> verseList;
    std::vector<OnboardingQuote> quoteList;
    int textRequests = 0;
    std::vector<OnboardingGoal> askedGoals;

    Inputs inputs() override { return current; }
    Texts texts(bool arabic, const std::vector<OnboardingGoal>& goals) override {
        ++textRequests;
        askedGoals = goals;
        if (arabic) {
            return {"محظور", "المتبقي:", "تلميح", "من أجل " + std::to_string(goals.size())};
        }
        return {"Blocked by Halven Moor",
                "Opens left today:", "Use one from the Halven Moor icon in the menu bar.",
                "For " + std::to_string(goals.size())};
    }
    const std::vector<Verse>& verses() override { return verseList; }
    const std::vector<OnboardingQuote>& quotes() override { return quoteList; }
    std::string systemFamily;
    std::string arabicFamily() override { return systemFamily; }
};

const Verse verse{"آية", "aya", "A verse & more", "Qur'an 1:1"};
const OnboardingQuote quote{"قول", "A saying", "مصدر", "A source"};

std::string between(const std::string& page, std::string_view from, std::string_view to) {
    const std::size_t start = page.find(from);
    if (start == std::string::npos) {
        return "<missing>";
    }
    const std::size_t end = page.find(to, start + from.size());
    return page.substr(start + from.size(), end - start - from.size());
}

TEST(BlockPage, EnglishPageIsExactlyTheseBytes) {
    const BlockPageContent::Inputs inputs{
        .arabic = false, .reason = "Be <present> & calm", .goals = {"focus"}};
    TestContent content;
    const auto texts = content.texts(false, {OnboardingGoal::focus});
    const BlockPage::Parts parts =
        BlockPage::build(inputs, texts, {verse}, {quote}, "TE9HTw==", "DejaVu Sans");

    const std::string expectedTop =
        "<!doctype html><html lang=\"en\" dir=\"ltr\"><meta charset=\"utf-8\"><title>Blocked by Halven Moor"
        "</title>\n"
        "<style>\n"
        "html,body{margin:0;height:100%;background:#0A0908;color:#FAF6F1;font-family:Inter,-apple-system,"
        "system-ui,\"Noto Naskh Arabic\",Amiri,\"DejaVu Sans\",sans-serif}\n"
        "main{min-height:100%;box-sizing:border-box;display:flex;flex-direction:column;align-items:center;"
        "justify-content:center;gap:12px;padding:32px;text-align:center}\n"
        "img{filter:drop-shadow(0 0 24px #E8551C66);margin-bottom:24px}\n"
        ".label{font-size:14px;letter-spacing:.2em;text-transform:uppercase;color:#888}\n"
        "h1{margin:0;font-size:56px;font-weight:900;letter-spacing:-.02em;text-transform:uppercase;"
        "line-height:1;overflow-wrap:anywhere}\n"
        "section{margin-top:36px;padding:26px 32px;background:#141210;border:1px solid #2A2724;"
        "border-radius:14px;max-width:580px;line-height:1.65;font-size:17px}\n"
        "blockquote{margin:28px 0 0;max-width:640px;font-size:24px;font-weight:600;line-height:1.5;"
        "color:#E8551C;overflow-wrap:anywhere}\n"
        "[lang=ar] .label,[lang=ar] h1{letter-spacing:0}[lang=ar] section{font-size:21px;line-height:2}\n"
        ".goals{margin-top:8px;font-size:15px;color:#888}.ar{font-family:\"Noto Naskh Arabic\",Amiri,"
        "\"DejaVu Sans\",sans-serif;font-size:24px;line-height:1.9}\n"
        "section p{margin:0 0 12px} small,#site{color:#888;overflow-wrap:anywhere}\n"
        "</style>\n"
        "<main><img alt=\"\" width=\"120\" height=\"120\" src=\"data:image/png;base64,TE9HTw==\">\n"
        "<div class=\"label\">Blocked by Halven Moor</div><h1 id=\"block\" dir=\"auto\"></h1>"
        "<div id=\"site\" dir=\"ltr\"></div><div id=\"opens\" class=\"goals\" dir=\"auto\"></div>"
        "<blockquote dir=\"auto\">Be &lt;present> &amp; calm</blockquote><div class=\"goals\">For 1</div>";
    EXPECT_EQ(parts.top, expectedTop);

    const std::vector<std::string> expectedSections = {
        "<section><p lang=\"ar\" dir=\"rtl\" class=\"ar\">آية</p><p>A verse &amp; more</p>"
        "<small>Qur'an 1:1</small></section>",
        "<section><p lang=\"ar\" dir=\"rtl\" class=\"ar\">قول</p><p>A saying</p><small>A source</small>"
        "</section>",
    };
    EXPECT_EQ(parts.sections, expectedSections);

    const std::string expectedBottom =
        "</main>\n"
        "<script>const q=new URLSearchParams(location.search);const "
        "clean=(s,n)=>Array.from((s||\"\").replace("
        "/[^\\p{L}\\p{M}\\p{N}\\p{P}\\p{S} ]/gu,\"\").replace(/ +/g,\" \").trim()).slice(0,n).join(\"\");\n"
        "for(const[k,n]of[[\"block\",60],[\"site\",100]])document.getElementById(k).textContent="
        "clean(q.get(k),n);\n"
        "const o=q.get(\"opens\");if(/^[0-9]{1,2}$/.test(o||\"\"))document.getElementById(\"opens\")"
        ".textContent=\"Opens left today:\"+\" \"+o+(o>0?\". \"+\"Use one from the Halven Moor icon in the "
        "menu "
        "bar.\":\"\");</script>\n"
        "</html>";
    EXPECT_EQ(parts.bottom, expectedBottom);
}

// The verses' marks need a face that has them: the page names the Linux
// faces that do, then the family the system picks for Arabic, which must
// stay a family name inside the style.
TEST(BlockPage, ArabicTextAsksForFacesThatCarryTheVersesMarks) {
    const std::pair<std::string, std::string> cases[] = {
        {"DejaVu Sans", R"("Noto Naskh Arabic",Amiri,"DejaVu Sans",sans-serif)"},
        {"Noto Sans Arabic UI", R"("Noto Naskh Arabic",Amiri,"Noto Sans Arabic UI",sans-serif)"},
        {"", R"("Noto Naskh Arabic",Amiri,sans-serif)"},
        {"Noto Naskh Arabic", R"("Noto Naskh Arabic",Amiri,sans-serif)"},
        {"Amiri", R"("Noto Naskh Arabic",Amiri,sans-serif)"},
        {R"(x",serif}</style><script>alert(1)</script>)", R"("Noto Naskh Arabic",Amiri,sans-serif)"},
        {"Line\nbreak", R"("Noto Naskh Arabic",Amiri,sans-serif)"},
        {std::string(65, 'a'), R"("Noto Naskh Arabic",Amiri,sans-serif)"},
    };
    TestContent content;
    content.verseList = {verse};
    for (const auto& [family, faces] : cases) {
        content.systemFamily = family;
        const std::string page = BlockPage(std::make_unique<TestContent>(content), "").page();
        EXPECT_NE(page.find("font-family:Inter,-apple-system,system-ui," + faces + "}"), std::string::npos)
            << family;
        EXPECT_NE(page.find(".ar{font-family:" + faces + ";"), std::string::npos) << family;
    }
}

TEST(BlockPage, ArabicPageShowsOnlyTheQuotesInArabic) {
    TestContent content;
    BlockPageContent::Inputs inputs;
    inputs.arabic = true;
    const auto parts = BlockPage::build(inputs, content.texts(true, {}), {verse}, {quote, quote}, "");
    EXPECT_TRUE(parts.top.starts_with(R"(<!doctype html><html lang="ar" dir="rtl">)"));
    EXPECT_NE(parts.top.find(R"(src="data:image/png;base64,">)"), std::string::npos);
    const std::string expected =
        R"(<section><p lang="ar" dir="rtl" class="ar">قول</p><small>مصدر</small></section>)";
    EXPECT_EQ(parts.sections, (std::vector<std::string>{expected, expected}));
}

TEST(BlockPage, ReasonAndGoalsByWhatIsStored) {
    struct Case {
        std::optional<std::string> reason;
        std::vector<std::string> goals;
        std::string piece; // what follows the opens element
    };
    const Case cases[] = {
        {"Why",
         {"quran", "nonsense", "focus"},
         R"(<blockquote dir="auto">Why</blockquote><div class="goals">For 2</div>)"},
        {"Why", {"nonsense"}, R"(<blockquote dir="auto">Why</blockquote>)"},
        {"", {}, R"(<blockquote dir="auto"></blockquote>)"},
        {std::nullopt, {"sleep"}, R"(<blockquote dir="auto">For 1</blockquote>)"},
        {std::nullopt, {"Focus"}, ""},
        {std::nullopt, {}, ""},
    };
    for (const Case& c : cases) {
        auto content = std::make_unique<TestContent>();
        content->current = {.arabic = false, .reason = c.reason, .goals = c.goals};
        BlockPage page(std::move(content), "");
        const std::string html = page.page();
        EXPECT_EQ(between(html, R"(dir="auto"></div>)", "</main>"), c.piece) << c.goals.size();
    }
}

TEST(BlockPage, GoalsKeepTheirStoredOrder) {
    auto owned = std::make_unique<TestContent>();
    TestContent& content = *owned;
    content.current.goals = {"salah", "x", "focus", "salah"};
    BlockPage page(std::move(owned), "");
    page.page();
    EXPECT_EQ(content.askedGoals, (std::vector<OnboardingGoal>{OnboardingGoal::salah, OnboardingGoal::focus,
                                                               OnboardingGoal::salah}));
}

TEST(BlockPage, PartsAreBuiltAgainOnlyWhenTheInputsChange) {
    auto owned = std::make_unique<TestContent>();
    TestContent& content = *owned;
    content.verseList = {verse};
    BlockPage page(std::move(owned), "");
    page.page();
    page.page();
    EXPECT_EQ(content.textRequests, 1);

    content.current.reason = "Now";
    EXPECT_NE(page.page().find(">Now</blockquote>"), std::string::npos);
    content.current.goals = {"work"};
    page.page();
    content.current.arabic = true;
    const std::string arabic = page.page();
    EXPECT_EQ(content.textRequests, 4);
    // No quotes and verses unused in Arabic: no section at all.
    EXPECT_EQ(arabic.find("<section>"), std::string::npos);
    EXPECT_NE(arabic.find("</blockquote><div class=\"goals\">من أجل 1</div></main>"), std::string::npos);
}

TEST(BlockPage, EverySectionIsPickedInTime) {
    auto owned = std::make_unique<TestContent>();
    owned->verseList = {Verse{"1", "", "one", "s"}, Verse{"2", "", "two", "s"}};
    owned->quoteList = {OnboardingQuote{"3", "three", "", "s"}};
    BlockPage page(std::move(owned), "");
    std::set<std::string> seen;
    for (int i = 0; i < 300 && seen.size() < 3; ++i) {
        seen.insert(between(page.page(), "<p>", "</p>"));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"one", "two", "three"}));
}

TEST(BlockPage, ScriptEscapeKeepsTheTextInsideItsLiteral) {
    EXPECT_EQ(BlockPage::scriptEscaped("Opens left today:"), "\"Opens left today:\"");
    EXPECT_EQ(BlockPage::scriptEscaped("</script><b>\"x\"\\"), R"("\u003c\/script>\u003cb>\"x\"\\")");
    EXPECT_EQ(BlockPage::htmlEscaped("<script>&amp;\"'>"), "&lt;script>&amp;amp;\"'>");
}

TEST(BlockPage, ResponsesAreExactlyTheseBytes) {
    const std::string page = "<p>é</p>";
    EXPECT_EQ(BlockPage::response(BlockPageAnswer::page, page),
              "HTTP/1.1 200 OK\r\n"
              "Content-Type: text/html; charset=utf-8\r\n"
              "Content-Length: 9\r\n"
              "Cache-Control: no-store\r\n"
              "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; script-src "
              "'unsafe-inline'; img-src data:; frame-ancestors 'none'\r\n"
              "X-Frame-Options: DENY\r\n"
              "X-Content-Type-Options: nosniff\r\n"
              "Referrer-Policy: no-referrer\r\n"
              "Connection: close\r\n"
              "\r\n"
              "<p>é</p>");
    EXPECT_EQ(BlockPage::response(BlockPageAnswer::badRequest, page),
              "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nCache-Control: no-store\r\n"
              "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(BlockPage::response(BlockPageAnswer::notFound, page),
              "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nCache-Control: no-store\r\n"
              "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n");
}

} // namespace
} // namespace halvenmoor
