/*
 * Loads the onboarding's quotes from a JSON resource and hands them out. parse() turns bytes into
 * a set of optional quotes, using a table that ties each JSON key to a member; installed() runs it
 * once and holds the result in a function-local static. The named accessors return references into
 * that one object, and all() keeps a second static list copied from it.
 */
#include "HalvenmoorCore/model/OnboardingQuote.h"

#include <array>
#include <utility>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {

namespace {

using Member = std::optional<OnboardingQuote> OnboardingQuotes::*;

// parse() walks this table, so a quote member without an entry here would stay empty whatever the
// file holds.
constexpr std::array<std::pair<std::string_view, Member>, 7> quoteNames{{
    {"asr", &OnboardingQuotes::asr},
    {"lifeEnough", &OnboardingQuotes::lifeEnough},
    {"tomorrow", &OnboardingQuotes::tomorrow},
    {"wastingTime", &OnboardingQuotes::wastingTime},
    {"days", &OnboardingQuotes::days},
    {"ambition", &OnboardingQuotes::ambition},
    {"protectFamily", &OnboardingQuotes::protectFamily},
}};

// All four texts are required. A JsonError from here isn't handled in place but reaches the catch
// in parse(), which drops the quotes already read.
OnboardingQuote readQuote(const Json& json) {
    const JsonCodec codec = JsonCodec::reference();
    JsonObjectReader reader(json, codec, "OnboardingQuote");
    OnboardingQuote quote;
    quote.arabic = reader.required<std::string>("arabic");
    quote.english = reader.required<std::string>("english");
    quote.sourceArabic = reader.required<std::string>("sourceArabic");
    quote.source = reader.required<std::string>("source");
    return quote;
}

} // namespace

std::vector<OnboardingQuote> OnboardingQuotes::inTurn() const {
    std::vector<OnboardingQuote> result;
    // The braces copy the six optionals in display order; leaving protectFamily out here is what
    // keeps it from all().
    for (const auto& quote : {asr, lifeEnough, tomorrow, wastingTime, days, ambition}) {
        if (quote) {
            result.push_back(*quote);
        }
    }
    return result;
}

OnboardingQuotes OnboardingQuotes::parse(std::string_view bytes) {
    try {
        const Json json = parseJson(bytes);
        if (!json.is_object()) {
            return {};
        }
        OnboardingQuotes quotes;
        for (const auto& [name, member] : quoteNames) {
            const auto found = json.find(name);
            // A null value counts as an absent key, so it leaves its member empty instead of
            // failing the whole file.
            if (found != json.end() && !found->is_null()) {
                quotes.*member = readQuote(*found);
            }
        }
        return quotes;
    } catch (const JsonError&) {
        // A damaged file shows no quotes rather than some of them.
        return {};
    }
}

const OnboardingQuotes& OnboardingQuotes::installed() {
    static const OnboardingQuotes quotes = [] {
        const auto bytes = readResource("quotes.json");
        return bytes ? parse(*bytes) : OnboardingQuotes{};
    }();
    return quotes;
}

const std::optional<OnboardingQuote>& OnboardingQuote::asr() {
    return OnboardingQuotes::installed().asr;
}
const std::optional<OnboardingQuote>& OnboardingQuote::lifeEnough() {
    return OnboardingQuotes::installed().lifeEnough;
}
const std::optional<OnboardingQuote>& OnboardingQuote::tomorrow() {
    return OnboardingQuotes::installed().tomorrow;
}
const std::optional<OnboardingQuote>& OnboardingQuote::wastingTime() {
    return OnboardingQuotes::installed().wastingTime;
}
const std::optional<OnboardingQuote>& OnboardingQuote::days() {
    return OnboardingQuotes::installed().days;
}
const std::optional<OnboardingQuote>& OnboardingQuote::ambition() {
    return OnboardingQuotes::installed().ambition;
}
const std::optional<OnboardingQuote>& OnboardingQuote::protectFamily() {
    return OnboardingQuotes::installed().protectFamily;
}

const std::vector<OnboardingQuote>& OnboardingQuote::all() {
    // Calling installed() in the initializer makes sure the quotes are loaded before they are
    // copied, whichever accessor is used first.
    static const std::vector<OnboardingQuote> quotes = OnboardingQuotes::installed().inTurn();
    return quotes;
}

} // namespace halvenmoor
