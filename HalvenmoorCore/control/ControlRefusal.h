#pragma once

// Every refusal the connector gives: one fixed English sentence that says
// what chat may not do and, where the user can, that it is done in the app.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/BlocksLimits.h"

namespace halvenmoor {

// A value that can also be thrown; two refusals are equal when their
// sentences are.
class ControlRefusal {
  public:
    explicit ControlRefusal(std::string message) : message_(std::move(message)) {}

    const std::string& message() const { return message_; }
    bool operator==(const ControlRefusal&) const = default;

    static const ControlRefusal& settings();
    static const ControlRefusal& exception();
    static const ControlRefusal& unlock();
    static const ControlRefusal& deleteBlock();
    static const ControlRefusal& removeApp();
    static const ControlRefusal& removeLock();
    static const ControlRefusal& removeSite();
    static const ControlRefusal& endSession();
    static const ControlRefusal& turnOff();
    static const ControlRefusal& password();
    static const ControlRefusal& safeSearchOff();
    static const ControlRefusal& otherLock();
    static const ControlRefusal& noBootID();
    static const ControlRefusal& placesUnreadable();
    static const ControlRefusal& locationOff();
    static const ControlRefusal& noPlaces();
    static const ControlRefusal& changeBlock();
    static const ControlRefusal& openLimit();
    static const ControlRefusal& freeze();
    static const ControlRefusal& alreadyLocked();
    static const ControlRefusal& lockedNow();
    static const ControlRefusal& shorterTimer();
    static const ControlRefusal& placeLoosens();
    static const ControlRefusal& everything();
    static const ControlRefusal& timerPassed();
    static const ControlRefusal& timerTooLong();
    static const ControlRefusal& badRange();
    static const ControlRefusal& empty();
    static const ControlRefusal& lockedTier();
    static const ControlRefusal& sessionLength();
    static const ControlRefusal& sessionRunning();
    static const ControlRefusal& noBrowser();

    static ControlRefusal unknownPlace(std::string_view name, const std::vector<std::string>& saved);
    static ControlRefusal scheduleDue(std::string_view blockName, std::string_view time);
    static ControlRefusal protectedApp(std::string_view appName);
    // An installed app whose processes the system can't tell (AppChoice).
    static ControlRefusal unrecognisedApp(std::string_view appName);
    // The same without the app's name, for a list that shows it beside it.
    static constexpr std::string_view unrecognisedNote =
        "Can't be blocked: Halven Moor can't tell when it's running.";
    static ControlRefusal notSite(std::string_view entry);
    // An entry longer than one of its kind may be; `limit`: its characters.
    static ControlRefusal tooLong(std::string_view entry, std::size_t limit);
    // An edit that would grow the blocks past their limits; `tail` ends the
    // sentence ("Nothing was added.").
    static ControlRefusal overLimit(const BlocksOverflow& overflow, std::string_view tail);
    // The blocks file couldn't be read whole, so nothing can be changed.
    static const ControlRefusal& blocksHeld();

    // An entry as a refusal quotes it: in full up to a few hundred
    // characters, else its beginning and an ellipsis.
    static std::string quotedEntry(std::string_view entry);

  private:
    std::string message_;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::ControlRefusal> {
    std::size_t operator()(const halvenmoor::ControlRefusal& refusal) const {
        return std::hash<std::string>{}(refusal.message());
    }
};
