/*
 * Turns an answer about what pulls the user away into a ready block, and holds the fixed data for
 * each answer: its raw name, artwork, demo address and preset category. block() asks sites() for
 * website patterns, which come either from the built-in short-video list or, through preset(),
 * from the caller's lookup of preset hosts. The adult pull takes another way: it gets no patterns,
 * and block() gives it a preset and SafeSearch instead. No function here keeps state between
 * calls.
 */
#include "HalvenmoorCore/model/OnboardingPull.h"

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

// Only the texts are given here, so each one belongs to the enumerator at the same position: the
// third, "shorts", to OnboardingPull::shorts. Keep both lists in the same order.
constexpr EnumNames<OnboardingPull, 9> pullNames{
    "OnboardingPull",
    {"social", "video", "shorts", "adult", "games", "news", "shopping", "gambling", "dating"}};

// Short videos live on paths of the big sites, so the starter blocks those
// paths rather than the whole sites; the short-video service goes entirely.
constexpr std::array<std::string_view, 6> shortVideoPatterns{"youtube.com/shorts", "instagram.com/reels",
                                                             "instagram.com/reel", "facebook.com/reel",
                                                             "facebook.com/reels", "tiktok.com"};

// Gives nullopt for the pulls whose blocks aren't filled from a preset's host list: shorts has its
// own patterns, and block() adds the adult preset itself. Mapping adult here would make sites()
// copy that preset's hosts into the block as well.
std::optional<PresetID> preset(OnboardingPull pull) {
    switch (pull) {
    case OnboardingPull::social:
        return PresetID::social;
    case OnboardingPull::video:
        return PresetID::video;
    case OnboardingPull::games:
        return PresetID::games;
    case OnboardingPull::news:
        return PresetID::news;
    case OnboardingPull::shopping:
        return PresetID::shopping;
    case OnboardingPull::gambling:
        return PresetID::gambling;
    case OnboardingPull::dating:
        return PresetID::dating;
    case OnboardingPull::shorts:
    case OnboardingPull::adult:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::string_view rawValue(OnboardingPull pull) {
    return pullNames.rawText(pull);
}

std::optional<OnboardingPull> onboardingPullFromRaw(std::string_view raw) {
    return pullNames.parseRaw(raw);
}

Json toJson(OnboardingPull pull, const JsonCodec&) {
    return pullNames.toJson(pull);
}

void fromJson(const Json& json, OnboardingPull& pull, const JsonCodec&) {
    pull = pullNames.fromJson(json);
}

std::string_view icon(OnboardingPull pull) {
    switch (pull) {
    case OnboardingPull::social:
        return "block-nosocial";
    case OnboardingPull::video:
        return "block-video";
    case OnboardingPull::shorts:
        return "block-video";
    case OnboardingPull::adult:
        return "block-adult";
    case OnboardingPull::games:
        return "block-games";
    case OnboardingPull::news:
        return "block-news";
    case OnboardingPull::shopping:
        return "block-shopping";
    case OnboardingPull::gambling:
        return "block-gambling";
    case OnboardingPull::dating:
        return "block-nosocial";
    }
    return "lock";
}

std::optional<std::string_view> demo(OnboardingPull pull) {
    switch (pull) {
    case OnboardingPull::social:
        return "https://www.instagram.com";
    case OnboardingPull::video:
        return "https://www.youtube.com";
    case OnboardingPull::shorts:
        return "https://www.youtube.com/shorts";
    case OnboardingPull::games:
        return "https://www.roblox.com";
    case OnboardingPull::news:
        return "https://www.cnn.com";
    case OnboardingPull::shopping:
        return "https://www.amazon.com";
    case OnboardingPull::adult:
    case OnboardingPull::gambling:
    case OnboardingPull::dating:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> demoHost(OnboardingPull pull) {
    const auto address = demo(pull);
    if (!address) {
        return std::nullopt;
    }
    // The addresses above: "https://", the host, then maybe a path.
    std::string_view rest = address->substr(address->find("://") + 3);
    rest = rest.substr(0, rest.find('/'));
    std::string host;
    for (auto at = rest.find("www."); at != std::string_view::npos; at = rest.find("www.")) {
        host += rest.substr(0, at);
        rest.remove_prefix(at + 4);
    }
    return host += rest;
}

std::vector<std::string> sites(OnboardingPull pull, const PresetDomains& presetDomains) {
    if (pull == OnboardingPull::shorts) {
        return {shortVideoPatterns.begin(), shortVideoPatterns.end()};
    }
    const auto category = preset(pull);
    // An empty std::function would throw std::bad_function_call when called, so a missing lookup
    // gives no sites, just like a pull without a category.
    if (!category || !presetDomains) {
        return {};
    }
    return presetDomains(*category);
}

Block block(OnboardingPull pull, std::string name, const PresetDomains& presetDomains) {
    Block result;
    result.id = Uuid::random();
    result.name = std::move(name);
    result.icon = std::string(icon(pull));
    // sites() returns a fresh vector that lives as long as the loop, so its strings can be moved
    // out.
    for (auto& site : sites(pull, presetDomains)) {
        result.websites.push_back(WebsiteRule{std::move(site), false});
    }
    if (pull == OnboardingPull::adult) {
        result.presets.insert(PresetID::adult);
    }
    result.freezesMac = false;
    result.challenge = ChallengeSpec::standard();
    // A planned block is on from the start, unlike the pre-made ones.
    result.isEnabled = true;
    result.lock = BlockLock::none();
    result.safeSearch = pull == OnboardingPull::adult;
    result.openLimit = std::nullopt;
    return result;
}

} // namespace halvenmoor
