#pragma once

#include <QString>

#include "HalvenmoorCore/model/Block.h"

namespace halvenmoor {

// What the list knows of a block beyond the block itself.
struct BlockRowFlags {
    bool inSession = false;     // the running session is a session of this block
    bool isLocked = false;      // its lock (or the settings cover) holds now
    bool isEnforced = false;    // on, and its place rule applies here
    bool blocksNothing = false; // websites can't be blocked: no browser is connected
};

// Everything a row shows, worked out without drawing anything.
struct BlockRowLook {
    QString summary;
    bool summaryWarns = false; // the summary says websites go unblocked
    bool switchOn = false;
    bool switchEnabled = true;
    QString switchLabel; // "Block %@"
    QString onOff;       // "On" or "Off"
    QString lockTitle;
    QString lockSymbol; // "lock.fill" or "lock.open"
    bool lockAccent = false;
    bool lockEnabled = true;
    QString lockTooltip;
    bool accentBorder = false;
};

// The row's one-line summary of what the block blocks and whether it does now.
QString blockRowSummary(const Block& block, const BlockRowFlags& flags);

BlockRowLook blockRowLook(const Block& block, const BlockRowFlags& flags);

} // namespace halvenmoor
