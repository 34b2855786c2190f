#pragma once

// What the block page shows that the app knows and the core doesn't: the
// app's language, the user's reason and goals from onboarding, the looked-up
// texts, and the verses and quotes of the sections. The app fills it; tests
// give their own.

#include <optional>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/OnboardingGoal.h"
#include "HalvenmoorCore/model/OnboardingQuote.h"
#include "HalvenmoorCore/model/Verse.h"

namespace halvenmoor {

class BlockPageContent {
  public:
    // What the page is built for; read for every page.
    struct Inputs {
        bool arabic = false;
        // The stored reason; none when the user default doesn't exist (an
        // empty stored reason is still a reason).
        std::optional<std::string> reason;
        // The stored goal texts as they are, unknown ones included.
        std::vector<std::string> goals;

        bool operator==(const Inputs&) const = default;
    };

    // The texts of a language, looked up when the page is built anew.
    struct Texts {
        std::string heading;    // "Blocked by Halven Moor"
        std::string opensLabel; // "Opens left today:"
        std::string hint;       // "Use one from the Halven Moor icon in the menu bar."
        // "For " and the goals' titles; asked only when some goal is kept.
        std::string goalsLine;
    };

    virtual ~BlockPageContent() = default;

    // Called on the server's thread for every page, so it must be cheap and
    // safe to call off the main thread.
    virtual Inputs inputs() = 0;
    // Called on the server's thread when the inputs changed. `goals` are the
    // kept goals in stored order.
    virtual Texts texts(bool arabic, const std::vector<OnboardingGoal>& goals) = 0;
    virtual const std::vector<Verse>& verses() = 0;
    virtual const std::vector<OnboardingQuote>& quotes() = 0;
    // The family the system's font configuration picks for Arabic text;
    // empty when unknown. Asked when the page is built anew, on the
    // server's thread, so it may take a moment the first time.
    virtual std::string arabicFamily() { return {}; }
};

} // namespace halvenmoor
