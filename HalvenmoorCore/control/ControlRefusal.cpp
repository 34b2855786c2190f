#include "HalvenmoorCore/control/ControlRefusal.h"

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

// The example domain the site texts show; a reserved documentation domain,
// so no real site is named.
constexpr std::string_view exampleDomain = "example.com";

// Every refusal of a loosening is worded the same way.
ControlRefusal addAndTighten(std::string_view sentence) {
    return ControlRefusal(std::string(sentence) + " Do that in the Halven Moor app.");
}

} // namespace

#define HALVENMOOR_REFUSAL(name, make)                                                                       \
    const ControlRefusal& ControlRefusal::name() {                                                           \
        static const ControlRefusal refusal = make;                                                          \
        return refusal;                                                                                      \
    }

HALVENMOOR_REFUSAL(
    settings,
    ControlRefusal("Claude can't change Settings or the Settings lock. Do that in the Halven Moor app."))
HALVENMOOR_REFUSAL(
    exception,
    ControlRefusal(
        "Claude can't add exceptions, since they let sites through. Do that in the Halven Moor app."))
HALVENMOOR_REFUSAL(unlock, addAndTighten("Claude can only add and tighten, so it can't unlock anything."))
HALVENMOOR_REFUSAL(deleteBlock, addAndTighten("Claude can only add and tighten, so it can't delete a block."))
HALVENMOOR_REFUSAL(removeApp, addAndTighten("Claude can only add and tighten, so it can't remove an app."))
HALVENMOOR_REFUSAL(removeLock, addAndTighten("Claude can only add and tighten, so it can't remove a lock."))
HALVENMOOR_REFUSAL(removeSite,
                   addAndTighten("Claude can only add and tighten, so it can't remove a website."))
HALVENMOOR_REFUSAL(endSession,
                   ControlRefusal("Claude can't end or shorten a session. Finish it in the Halven Moor app."))
HALVENMOOR_REFUSAL(turnOff, addAndTighten("Claude can only add and tighten, so it can't switch a block off."))
HALVENMOOR_REFUSAL(
    password,
    ControlRefusal("Password locks are set in the Halven Moor app, so the password never goes into a chat."))
HALVENMOOR_REFUSAL(safeSearchOff,
                   addAndTighten("Claude can only add and tighten, so it can't switch SafeSearch off."))
HALVENMOOR_REFUSAL(otherLock, ControlRefusal("From chat, a lock is a timer, a time range, until restart or a "
                                             "place. Set other kinds in the Halven Moor app."))
HALVENMOOR_REFUSAL(noBootID, ControlRefusal("Couldn't read this computer's restart, so a restart lock can't "
                                            "be set. Do that in the Halven Moor app."))
HALVENMOOR_REFUSAL(placesUnreadable,
                   ControlRefusal("Halven Moor can't read its saved places right now, so a place lock can't "
                                  "be set. Do that in the Halven Moor app."))
HALVENMOOR_REFUSAL(locationOff,
                   ControlRefusal("Halven Moor isn't allowed to use Location, so a place lock can't tell "
                                  "where the computer is. Allow Location in the Halven Moor app first."))
HALVENMOOR_REFUSAL(noPlaces, ControlRefusal("No places are saved yet. Add one in the Halven Moor app (a "
                                            "block's Lock \u2192 At a place), then try again."))
HALVENMOOR_REFUSAL(changeBlock,
                   addAndTighten("Claude can only add and tighten, so it can't change that about a block."))
HALVENMOOR_REFUSAL(openLimit, ControlRefusal("Claude can't set or use a block's opens, since they let it "
                                             "through. Do that in the Halven Moor app."))
HALVENMOOR_REFUSAL(freeze, ControlRefusal("Freezing the computer is set in the Halven Moor app."))
HALVENMOOR_REFUSAL(
    alreadyLocked,
    ControlRefusal(
        "This block already has a lock, and Claude can't replace it. Do that in the Halven Moor app."))
HALVENMOOR_REFUSAL(lockedNow, ControlRefusal("This block is locked right now. Claude can only move a timer "
                                             "lock later. Do that in the Halven Moor app."))
HALVENMOOR_REFUSAL(shorterTimer, ControlRefusal("That would end the lock sooner. Claude can only move a "
                                                "timer later. Do that in the Halven Moor app."))
HALVENMOOR_REFUSAL(placeLoosens,
                   ControlRefusal("This block is on everywhere now. A place lock would make it block only at "
                                  "some places, which loosens it, so Claude can't add one. Make a new block "
                                  "with the place lock, or do it in the Halven Moor app."))
HALVENMOOR_REFUSAL(
    everything,
    ControlRefusal(
        "Claude won't block the whole internet (*). Set that up in the Halven Moor app if you mean it."))
HALVENMOOR_REFUSAL(timerPassed, ControlRefusal("That time has already passed."))
HALVENMOOR_REFUSAL(timerTooLong,
                   ControlRefusal("A timer lock can run at most 7 days, the same as in the Halven Moor app."))
HALVENMOOR_REFUSAL(badRange,
                   ControlRefusal("A time range needs a start and end that differ, and at least one day."))
HALVENMOOR_REFUSAL(empty, ControlRefusal("That block is empty. Add a website or app to it first."))
HALVENMOOR_REFUSAL(lockedTier, ControlRefusal("The Locked tier isn't available. Use gentle or firm."))
HALVENMOOR_REFUSAL(sessionLength, ControlRefusal("A session runs from 1 minute to 24 hours (1440 minutes)."))
HALVENMOOR_REFUSAL(
    sessionRunning,
    ControlRefusal("A session is already running. It ends on its own, or in the Halven Moor app."))
HALVENMOOR_REFUSAL(
    blocksHeld, ControlRefusal("Halven Moor couldn't read all of its saved blocks, so none can be changed "
                               "until the user chooses what to keep on the Blocks screen of the Halven Moor "
                               "app."))
HALVENMOOR_REFUSAL(
    noBrowser,
    ControlRefusal("No browser is connected to Halven Moor, so a lock on websites would close every browser "
                   "on this computer. Connect a browser on Home in the Halven Moor app first."))

#undef HALVENMOOR_REFUSAL

ControlRefusal ControlRefusal::unknownPlace(std::string_view name, const std::vector<std::string>& saved) {
    std::string names;
    for (const auto& place : saved) {
        if (!names.empty()) {
            names += ", ";
        }
        names += place;
    }
    return ControlRefusal("There's no saved place called \u201C" + std::string(name) +
                          "\u201D. Saved places: " + names + ".");
}

ControlRefusal ControlRefusal::scheduleDue(std::string_view blockName, std::string_view time) {
    return ControlRefusal(
        "A schedule for " + std::string(blockName) + " starts at " + std::string(time) +
        ", and this session would stop it starting. End the session before then, or start it "
        "in the Halven Moor app.");
}

ControlRefusal ControlRefusal::protectedApp(std::string_view appName) {
    return ControlRefusal(std::string(appName) + " can't be blocked: the computer or Halven Moor needs it.");
}

ControlRefusal ControlRefusal::unrecognisedApp(std::string_view appName) {
    return ControlRefusal(std::string(appName) +
                          " can't be blocked: Halven Moor can't tell when it's running.");
}

ControlRefusal ControlRefusal::notSite(std::string_view entry) {
    return ControlRefusal(quotedEntry(entry) + " isn't a website. Use a domain like " +
                          std::string(exampleDomain) + ", a path like " + std::string(exampleDomain) +
                          "/shorts, *.xxx, word:text, search:text or url:text (at least two letters).");
}

ControlRefusal ControlRefusal::tooLong(std::string_view entry, std::size_t limit) {
    return ControlRefusal(quotedEntry(entry) + " is too long: an entry like it can have at most " +
                          groupedNumber(limit) + " characters.");
}

ControlRefusal ControlRefusal::overLimit(const BlocksOverflow& overflow, std::string_view tail) {
    std::string sentence;
    if (overflow.limit == BlocksOverflow::Limit::sites) {
        sentence = "That would pass the limit of " + groupedNumber(overflow.maximum) +
                   " sites in all blocks together; there's room for " + groupedNumber(overflow.room) +
                   " more.";
    } else {
        sentence = "That would pass the limit of " + BlocksLimits::sizeText(overflow.maximum) +
                   " for all blocks together; " + BlocksLimits::sizeText(overflow.room) + " is left.";
    }
    return ControlRefusal(sentence + " " + std::string(tail));
}

std::string ControlRefusal::quotedEntry(std::string_view entry) {
    constexpr std::size_t shown = 200;
    return "\u201C" + shortenedText(entry, shown) + "\u201D";
}

} // namespace halvenmoor
