#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// A quote the onboarding (and the block page) shows in Arabic and English.
// The texts are data: they come from the quotes.json resource, built from
// sourced texts, and are never written into the code.
struct OnboardingQuote {
    std::string arabic;
    std::string english;
    std::string sourceArabic; // the citation in Arabic
    std::string source;       // the citation in English

    bool operator==(const OnboardingQuote&) const = default;

    // The installed quotes by name; none when the resource lacks the quote
    // (a saying without a certain author and book is left out).
    static const std::optional<OnboardingQuote>& asr();           // Qur'an 103:1–3
    static const std::optional<OnboardingQuote>& lifeEnough();    // from Qur'an 35:37
    static const std::optional<OnboardingQuote>& tomorrow();      // from Qur'an 59:18
    static const std::optional<OnboardingQuote>& wastingTime();   // a scholar on wasting time
    static const std::optional<OnboardingQuote>& days();          // an early scholar on the passing of days
    static const std::optional<OnboardingQuote>& ambition();      // a scholar on high ambition
    static const std::optional<OnboardingQuote>& protectFamily(); // from Qur'an 66:6

    // The quotes shown in turn, in this order: asr, lifeEnough, tomorrow,
    // wastingTime, days, ambition (those installed). protectFamily is not
    // among them.
    static const std::vector<OnboardingQuote>& all();
};

// The quotes of one quotes file: an object whose keys are the quote names,
// each holding "arabic", "english", "sourceArabic" and "source".
struct OnboardingQuotes {
    std::optional<OnboardingQuote> asr;
    std::optional<OnboardingQuote> lifeEnough;
    std::optional<OnboardingQuote> tomorrow;
    std::optional<OnboardingQuote> wastingTime;
    std::optional<OnboardingQuote> days;
    std::optional<OnboardingQuote> ambition;
    std::optional<OnboardingQuote> protectFamily;

    bool operator==(const OnboardingQuotes&) const = default;

    // The six shown in turn that are present, in order.
    std::vector<OnboardingQuote> inTurn() const;

    // Read once from the resource "quotes.json" on first use (safely from
    // several threads) and kept for the life of the process. No quotes when
    // the file is missing or damaged; nothing is reported.
    static const OnboardingQuotes& installed();

    // No quotes at all when the bytes aren't a JSON object or a quote under
    // a known name doesn't decode; unknown keys are ignored.
    static OnboardingQuotes parse(std::string_view bytes);
};

} // namespace halvenmoor
