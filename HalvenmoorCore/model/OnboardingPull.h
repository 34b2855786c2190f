#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/PresetID.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// What pulls the user away; the raw text is the case name. Each pull has a
// starter block that answers it.
enum class OnboardingPull { social, video, shorts, adult, games, news, shopping, gambling, dating };

inline constexpr std::array<OnboardingPull, 9> allOnboardingPulls{
    OnboardingPull::social,   OnboardingPull::video,    OnboardingPull::shorts,
    OnboardingPull::adult,    OnboardingPull::games,    OnboardingPull::news,
    OnboardingPull::shopping, OnboardingPull::gambling, OnboardingPull::dating};

std::string_view rawValue(OnboardingPull pull);
std::optional<OnboardingPull> onboardingPullFromRaw(std::string_view raw);

Json toJson(OnboardingPull pull, const JsonCodec&);
void fromJson(const Json& json, OnboardingPull& pull, const JsonCodec&);

// The host list of a preset category, in its file's order (empty when the
// file is missing). The caller passes the preset lists' lookup, which lives
// above the model.
using PresetDomains = std::function<std::vector<std::string>(PresetID)>;

// The name of the starter block's artwork.
std::string_view icon(OnboardingPull pull);

// The https address the onboarding demo opens for the pull, if it has one.
std::optional<std::string_view> demo(OnboardingPull pull);
// The host of that address with every "www." taken out ("youtube.com").
std::optional<std::string> demoHost(OnboardingPull pull);

// The starter block's website patterns: the pull's preset hosts, the built-in
// short-video patterns for `shorts`, nothing for `adult` (which works through
// its preset and SafeSearch).
std::vector<std::string> sites(OnboardingPull pull, const PresetDomains& presetDomains);

// A new, switched-on starter block that answers the pull, under `name` (the
// pull's localized title). Throws RandomSourceError when no identifier can
// be made.
Block block(OnboardingPull pull, std::string name, const PresetDomains& presetDomains);

} // namespace halvenmoor
