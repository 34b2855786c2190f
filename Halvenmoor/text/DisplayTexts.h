#pragma once

#include <cstddef>

#include <QString>
#include <QStringList>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/model/ChallengeSpec.h"
#include "HalvenmoorCore/model/PresetID.h"
#include "HalvenmoorCore/web/SiteMessage.h"
#include "HalvenmoorCore/web/SitePattern.h"

namespace halvenmoor {

// The words the user reads for values of the core, in the app's language.

// The sentence under a site list's entry field.
QString displayText(const SiteMessage& message);
// The sentence that names a limit of the blocks and the room left ("Blocks
// can hold 400,000 sites in all, and there's room for 12 more.").
QString displayText(const BlocksOverflow& overflow);
// A size in bytes as a sentence gives it: "48 MB", "1.2 MB", "640 KB".
QString sizeText(std::size_t bytes);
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

// The display name of a lock's kind ("Timer lock", "No lock").
QString kindName(const BlockLock& lock);
// The first `most` of the block's sites that are not exceptions, each as a
// list shows it (the stored text when it doesn't read as a pattern), in the
// block's order, and how many sites it blocks in all. Only the names shown
// are worked out: a block can hold tens of thousands of sites.
struct BlockedSiteNames {
    QStringList first;
    qsizetype count = 0;
};
BlockedSiteNames blockedSiteNames(const Block& block, qsizetype most);

// The example site of the sentence on a misplaced "*"; part of its key.
inline constexpr const char* starPlaceKey =
    "* only works at the start (*.xxx) or the end (youtube.com/shorts/*).";

} // namespace halvenmoor
