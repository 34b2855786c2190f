#pragma once

#include <QString>

#include "HalvenmoorCore/model/ChallengeSpec.h"
#include "HalvenmoorCore/model/PresetID.h"
#include "HalvenmoorCore/web/SiteMessage.h"
#include "HalvenmoorCore/web/SitePattern.h"

namespace halvenmoor {

// The words the user reads for values of the core, in the app's language.

// The sentence under a site list's entry field.
QString displayText(const SiteMessage& message);
// How a site rule reads in a list: sites, paths and endings as stored, the
// other kinds described.
QString displayText(const SitePattern& pattern);
// The length of a typed challenge ("128 random characters"), its count
// brought into its style's range.
QString displayText(const ChallengeSpec& spec);
// The name of something blocked: the three labels of the core translated,
// any other identifier (a host, an app) as it is.
QString blockedItemDisplayName(const QString& identifier);
// The name of a site category.
QString displayName(PresetID preset);

// The example site of the sentence on a misplaced "*"; part of its key.
inline constexpr const char* starPlaceKey =
    "* only works at the start (*.xxx) or the end (youtube.com/shorts/*).";

} // namespace halvenmoor
