#include "HalvenmoorCore/model/OnboardingDemoScript.h"

#include <algorithm>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

// The first `count` characters of a text.
std::string leadingCharacters(const std::string& text, std::size_t count) {
    CharacterScanner scanner(text);
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto character = scanner.next();
        if (!character) {
            break;
        }
        end = static_cast<std::size_t>(character->data() - text.data()) + character->size();
    }
    return text.substr(0, end);
}

constexpr double searchBlocked = 8.2; // the search's page is replaced by the block
constexpr double caretPeriod = 0.53;

} // namespace

OnboardingDemoScript OnboardingDemoScript::make(const std::vector<OnboardingPull>& activePulls,
                                                std::optional<OnboardingPull> firstDemoPull) {
    OnboardingDemoScript script;
    script.searches =
        std::find(activePulls.begin(), activePulls.end(), OnboardingPull::adult) != activePulls.end();
    if (firstDemoPull) {
        script.site = demoHost(*firstDemoPull);
    }
    if (!script.site && !script.searches) {
        script.site = demoHost(OnboardingPull::social);
    }
    return script;
}

double OnboardingDemoScript::typingBase() const {
    return searches ? 10.6 : toField;
}

double OnboardingDemoScript::typingStart() const {
    return typingBase() + 0.7;
}

double OnboardingDemoScript::typingDone() const {
    return typingEnd(site ? characterCount(*site) : 0, typingStart());
}

double OnboardingDemoScript::end() const {
    if (site) {
        return typingDone() + 3.0;
    }
    return searches ? 10.6 : 2.4;
}

OnboardingDemoScript::State OnboardingDemoScript::state(double time) const {
    const double t = clampedSceneTime(time);
    const double finish = end();
    State s;
    s.appear = clamp01(t / 0.6);
    s.lid = 102 * (1 - lidCurve((t - open) / (opened - open)));
    s.light = clamp01((60 - s.lid) / 50);
    const double push = pushCurve((t - opened) / (pushed - opened));
    s.scale = 0.62 + 0.38 * push - 0.1 * settleCurve(t - finish);
    s.elevation = 12 - 8 * push;
    s.desktop = clamp01((t - 2.6) * 2);
    s.home = settleCurve((t - 3.2) / 0.7);
    s.rows = std::max(0.0, (t - 3.9) / 0.14);
    s.browser = settleCurve((t - browser) / 0.6);
    s.ended = t >= finish + 1;

    const double base = typingBase();
    const double start = typingStart();
    const double done = typingDone();

    if (searches) {
        const auto letters = std::count_if(typed.begin(), typed.end(), [t](double at) { return at <= t; });
        s.query.assign(static_cast<std::size_t>(letters), 'x');
        if (t >= toField && t < searched) {
            const double e = pointerCurve((t - toField) / 0.6);
            s.cursor = Point{0.74 - 0.24 * e, 0.8 - 0.185 * e};
        } else if (t >= searched && t < searchBlocked) {
            s.cursor = Point{0.5, 0.615};
        }
        if (t >= toField + 0.6 && t <= toField + 0.95) {
            s.click = (t - (toField + 0.6)) / 0.35;
        }
        s.caret = t >= toField + 0.6 && t < searched && inEvenPeriod(t, caretPeriod);
        if (t >= searched && t < searchBlocked) {
            s.loading = clamp01((t - searched) / (searchBlocked - searched));
        }
        if (t >= searchBlocked && !(site && t >= start)) {
            s.block = State::Block::search;
            s.blockAge = t - searchBlocked;
        }
        s.caption = clamp01((t - 8.8) / 0.4) * (1 - clamp01((t - 10.6) / 0.3));
    }

    if (site) {
        if (t >= base && t < done + 0.3) {
            const Point from = searches ? Point{0.5, 0.615} : Point{0.74, 0.8};
            const Point to{0.56, 0.172};
            const double e = pointerCurve((t - base) / 0.6);
            s.cursor = Point{from.x + e * (to.x - from.x), from.y + e * (to.y - from.y)};
        } else if (t >= done + 0.3) {
            s.cursor.reset();
        }
        if (t >= base + 0.6 && t <= base + 0.95) {
            s.click = std::max(s.click, (t - (base + 0.6)) / 0.35);
        }
        if (t >= start) {
            s.query.clear();
            s.address = leadingCharacters(*site, keystrokesBy(t, characterCount(*site), start));
            if (t < done + 0.3) {
                s.caret = inEvenPeriod(t, caretPeriod);
            }
        }
        if (t >= done + 0.3 && t < done + 1.0) {
            s.loading = clamp01((t - (done + 0.3)) / 0.7);
        }
        if (t >= done + 1.0) {
            s.block = State::Block::site;
            s.blockAge = t - (done + 1.0);
        }
    }
    return s;
}

} // namespace halvenmoor
