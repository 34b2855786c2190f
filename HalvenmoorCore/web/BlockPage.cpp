/*
 * Builds the HTML a blocked tab sees and the HTTP bytes that carry it. page() reads the content's
 * inputs on every call, has rebuild() renew the stored parts when they differ from the last ones
 * built, and joins top, one random section and bottom. build() works from its arguments alone and
 * keeps no state. Texts pass through htmlEscaped() or scriptEscaped(), depending on whether they
 * land in markup or in the script, while the logo goes in as it is. response() is separate and
 * wraps a finished page or gives an empty refusal.
 */
#include "HalvenmoorCore/web/BlockPage.h"

#include <algorithm>
#include <initializer_list>

#include "HalvenmoorCore/support/JsonText.h"

namespace halvenmoor {

namespace {

// Lines of the page, each followed by a line feed except the last.
std::string lines(std::initializer_list<std::string_view> list) {
    // The items are views, so whatever they point to must live until the call returns.
    std::string result;
    for (auto line = list.begin(); line != list.end(); ++line) {
        if (line != list.begin()) {
            result += '\n';
        }
        result += *line;
    }
    return result;
}

// Unknown texts are dropped without notice; order and duplicates stay. Both rebuild() and build()
// filter through here, so the goals line is looked up for the same goals that decide whether it is
// shown.
std::vector<OnboardingGoal> keptGoals(const std::vector<std::string>& stored) {
    std::vector<OnboardingGoal> kept;
    for (const std::string& text : stored) {
        if (const auto goal = onboardingGoalFromRaw(text)) {
            kept.push_back(*goal);
        }
    }
    return kept;
}

// A null `middle` leaves the middle paragraph out, as the Arabic page does. The Arabic paragraph
// carries its own language and direction, so it also runs right to left inside an English page.
std::string section(std::string_view arabic, const std::string* middle, std::string_view source) {
    std::string result = R"(<section><p lang="ar" dir="rtl" class="ar">)";
    result += BlockPage::htmlEscaped(arabic);
    result += "</p>";
    if (middle != nullptr) {
        result += "<p>" + BlockPage::htmlEscaped(*middle) + "</p>";
    }
    result += "<small>" + BlockPage::htmlEscaped(source) + "</small></section>";
    return result;
}

// The faces for Arabic text: the Linux faces that carry every mark of the
// verses by name, then the family the system picks for Arabic, so the marks
// never show as boxes where neither is installed. A family name is put into
// the style only when it is plainly one (letters, digits, spaces, dots,
// dashes), so no text from outside can end the string or the style.
std::string arabicFaces(std::string_view systemFamily) {
    std::string faces = R"("Noto Naskh Arabic",Amiri)";
    // Only ASCII passes, so a name with any other byte is dropped whole, not trimmed. "Some Face"
    // gives "Noto Naskh Arabic",Amiri,"Some Face"; a name holding a quote or a semicolon leaves
    // just the two fixed faces.
    const bool plain =
        !systemFamily.empty() && systemFamily.size() <= 64 && std::ranges::all_of(systemFamily, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                   c == '.' || c == '-' || c == '_';
        });
    if (plain && systemFamily != "Noto Naskh Arabic" && systemFamily != "Amiri") {
        faces += ",\"";
        faces += systemFamily;
        faces += '"';
    }
    return faces;
}

} // namespace

BlockPage::BlockPage(std::unique_ptr<BlockPageContent> content, std::string logo)
    : content_(std::move(content)), logo_(std::move(logo)), random_(std::random_device{}()) {}

std::string BlockPage::page() {
    const BlockPageContent::Inputs inputs = content_->inputs();
    // Before the first call builtFor_ is empty and so unequal to any inputs, which forces the
    // first build. Only the inputs are compared: changed verses, quotes or font family show up at
    // the next rebuild.
    if (builtFor_ != inputs) {
        rebuild(inputs);
    }
    std::string result;
    const std::string* middle = nullptr;
    // Without this check an empty list would make the upper bound 0 - 1, which wraps to the
    // largest size and picks far out of range. With no sections the page is just top and bottom.
    if (!parts_.sections.empty()) {
        std::uniform_int_distribution<std::size_t> pick(0, parts_.sections.size() - 1);
        middle = &parts_.sections[pick(random_)];
    }
    result.reserve(parts_.top.size() + (middle != nullptr ? middle->size() : 0) + parts_.bottom.size());
    result += parts_.top;
    if (middle != nullptr) {
        result += *middle;
    }
    result += parts_.bottom;
    return result;
}

void BlockPage::rebuild(const BlockPageContent::Inputs& inputs) {
    const BlockPageContent::Texts texts = content_->texts(inputs.arabic, keptGoals(inputs.goals));
    parts_ = build(inputs, texts, content_->verses(), content_->quotes(), logo_, content_->arabicFamily());
    // Set last, so if a content call or the build throws, the old inputs still stand beside the
    // old parts and the next page() tries again.
    builtFor_ = inputs;
}

BlockPage::Parts BlockPage::build(const BlockPageContent::Inputs& inputs,
                                  const BlockPageContent::Texts& texts, const std::vector<Verse>& verses,
                                  const std::vector<OnboardingQuote>& quotes, std::string_view logo,
                                  std::string_view arabicFamily) {
    Parts parts;
    const std::string faces = arabicFaces(arabicFamily);
    // Named locals, because lines() takes views and a temporary put together elsewhere could be
    // gone before it is read.
    const std::string pageStyle = "html,body{margin:0;height:100%;background:#0A0908;color:#FAF6F1;"
                                  "font-family:Inter,-apple-system,system-ui," +
                                  faces + ",sans-serif}";
    const std::string arabicStyle =
        ".goals{margin-top:8px;font-size:15px;color:#888}.ar{font-family:" + faces +
        ",sans-serif;font-size:24px;line-height:1.9}";
    // Escaped once here and used twice, in the title and in the label.
    const std::string heading = htmlEscaped(texts.heading);
    std::string& top = parts.top;
    top += R"(<!doctype html><html lang=")";
    top += inputs.arabic ? "ar" : "en";
    top += R"(" dir=")";
    top += inputs.arabic ? "rtl" : "ltr";
    top += R"("><meta charset="utf-8"><title>)";
    top += heading;
    // The last item gets no line feed, so the logo's text follows "base64," directly.
    top += lines({
        "</title>",
        "<style>",
        pageStyle,
        "main{min-height:100%;box-sizing:border-box;display:flex;flex-direction:column;align-items:center;"
        "justify-content:center;gap:12px;padding:32px;text-align:center}",
        "img{filter:drop-shadow(0 0 24px #E8551C66);margin-bottom:24px}",
        ".label{font-size:14px;letter-spacing:.2em;text-transform:uppercase;color:#888}",
        "h1{margin:0;font-size:56px;font-weight:900;letter-spacing:-.02em;text-transform:uppercase;line-"
        "height:1;"
        "overflow-wrap:anywhere}",
        "section{margin-top:36px;padding:26px 32px;background:#141210;border:1px solid "
        "#2A2724;border-radius:14px;max-width:580px;line-height:1.65;font-size:17px}",
        "blockquote{margin:28px 0 "
        "0;max-width:640px;font-size:24px;font-weight:600;line-height:1.5;color:#E8551C;"
        "overflow-wrap:anywhere}",
        "[lang=ar] .label,[lang=ar] h1{letter-spacing:0}[lang=ar] section{font-size:21px;line-height:2}",
        arabicStyle,
        "section p{margin:0 0 12px} small,#site{color:#888;overflow-wrap:anywhere}",
        "</style>",
        R"(<main><img alt="" width="120" height="120" src="data:image/png;base64,)",
    });
    // Goes unescaped into a quoted attribute, so it has to be plain base64, which holds no quote.
    top += logo;
    top += lines({R"(">)", R"(<div class="label">)"});
    top += heading;
    // These three elements start empty; the script in the bottom part fills them by id, so the ids
    // must match there.
    top += R"(</div><h1 id="block" dir="auto"></h1><div id="site" dir="ltr"></div>)"
           R"(<div id="opens" class="goals" dir="auto"></div>)";
    // Tests the kept goals, not the stored ones: a list of nothing but unknown texts counts as no
    // goals, and goalsLine is then not used.
    const bool hasGoals = !keptGoals(inputs.goals).empty();
    // Tests whether a reason exists, not whether it has text. With a reason, the goals go in a
    // small line under it; without one, they take the quote's place; with neither, nothing is
    // added.
    if (inputs.reason) {
        top += R"(<blockquote dir="auto">)" + htmlEscaped(*inputs.reason) + "</blockquote>";
        if (hasGoals) {
            top += R"(<div class="goals">)" + htmlEscaped(texts.goalsLine) + "</div>";
        }
    } else if (hasGoals) {
        top += R"(<blockquote dir="auto">)" + htmlEscaped(texts.goalsLine) + "</blockquote>";
    }

    // The Arabic page draws on the quotes alone. The English one pools verses and quotes in one
    // list, so 3 verses and 2 quotes each have a chance of 1 in 5.
    if (inputs.arabic) {
        for (const OnboardingQuote& quote : quotes) {
            parts.sections.push_back(section(quote.arabic, nullptr, quote.sourceArabic));
        }
    } else {
        for (const Verse& verse : verses) {
            parts.sections.push_back(section(verse.arabic, &verse.english, verse.source));
        }
        for (const OnboardingQuote& quote : quotes) {
            parts.sections.push_back(section(quote.arabic, &quote.english, quote.source));
        }
    }

    std::string& bottom = parts.bottom;
    // clean() drops what isn't a letter, mark, number, punctuation, symbol or space, folds runs of
    // spaces, trims, then cuts by code point, so no surrogate pair is split. Setting textContent
    // keeps address text from being parsed as markup. The ")" that seems to close replace( belongs
    // to the raw string's end; the call goes on in the next literal.
    bottom += lines({
        "</main>",
        R"(<script>const q=new URLSearchParams(location.search);const clean=(s,n)=>Array.from((s||"").replace()"
        R"(/[^\p{L}\p{M}\p{N}\p{P}\p{S} ]/gu,"").replace(/ +/g," ").trim()).slice(0,n).join("");)",
        R"(for(const[k,n]of[["block",60],["site",100]])document.getElementById(k).textContent=clean(q.get(k),n);)",
        R"(const o=q.get("opens");if(/^[0-9]{1,2}$/.test(o||""))document.getElementById("opens").textContent=)",
    });
    // Continues the assignment left open above. opens=3 shows the label, "3. " and the hint;
    // opens=0 shows the label and 0 without the hint. Anything but one or two digits leaves the
    // element empty.
    bottom += scriptEscaped(texts.opensLabel);
    bottom += R"(+" "+o+(o>0?". "+)";
    bottom += scriptEscaped(texts.hint);
    bottom += lines({R"(:"");</script>)", "</html>"});
    return parts;
}

std::string BlockPage::response(BlockPageAnswer answer, std::string_view page) {
    if (answer == BlockPageAnswer::page) {
        // The policy allows just what build() emits: inline style, inline script and data images.
        // A page that loads anything else needs this header changed too. Content-Length counts
        // bytes, not characters.
        std::string head = "HTTP/1.1 200 OK\r\n"
                           "Content-Type: text/html; charset=utf-8\r\n"
                           "Content-Length: ";
        head += std::to_string(page.size());
        head += "\r\n"
                "Cache-Control: no-store\r\n"
                "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; script-src "
                "'unsafe-inline'; img-src data:; frame-ancestors 'none'\r\n"
                "X-Frame-Options: DENY\r\n"
                "X-Content-Type-Options: nosniff\r\n"
                "Referrer-Policy: no-referrer\r\n"
                "Connection: close\r\n"
                "\r\n";
        head.reserve(head.size() + page.size());
        head += page;
        return head;
    }
    std::string head = "HTTP/1.1 ";
    head += answer == BlockPageAnswer::badRequest ? "400 Bad Request" : "404 Not Found";
    head += "\r\n"
            "Content-Length: 0\r\n"
            "Cache-Control: no-store\r\n"
            "X-Content-Type-Options: nosniff\r\n"
            "Connection: close\r\n"
            "\r\n";
    return head;
}

std::string BlockPage::htmlEscaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    // One pass over the source, so the "&" of an inserted "&lt;" isn't escaped again: a<b&c
    // becomes a&lt;b&amp;c.
    for (const char c : text) {
        if (c == '&') {
            result += "&amp;";
        } else if (c == '<') {
            result += "&lt;";
        } else {
            result += c;
        }
    }
    return result;
}

std::string BlockPage::scriptEscaped(std::string_view text) {
    JsonTextWriter writer;
    writer.string(text);
    const std::string literal = writer.take();
    std::string result;
    result.reserve(literal.size());
    for (const char c : literal) {
        if (c == '<') {
            result += "\\u003c";
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace halvenmoor
