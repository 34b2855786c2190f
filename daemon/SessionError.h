#pragma once

#include <exception>
#include <optional>

#include "HalvenmoorCore/model/TierPolicy.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// Why a session operation of the daemon refused. A refused operation has
// changed nothing. The sentences the user sees are chosen by the screens;
// what() gives a plain one for logs.
class SessionError : public std::exception {
  public:
    enum class Kind {
        alreadyActive,       // a session is already running
        noActiveSession,     // there is no session to act on
        invalidDuration,     // the length doesn't suit the tier; see durationError()
        tierForbidsEarlyEnd, // the running session's tier allows no early end
        filterUnavailable,   // the session blocks websites but no web enforcer is registered
        decodingFailed,      // a message could not be decoded
    };

    static SessionError alreadyActive() { return SessionError(Kind::alreadyActive); }
    static SessionError noActiveSession() { return SessionError(Kind::noActiveSession); }
    static SessionError invalidDuration(DurationValidationError error) {
        SessionError result(Kind::invalidDuration);
        result.durationError_ = std::move(error);
        return result;
    }
    static SessionError tierForbidsEarlyEnd() { return SessionError(Kind::tierForbidsEarlyEnd); }
    static SessionError filterUnavailable() { return SessionError(Kind::filterUnavailable); }
    static SessionError decodingFailed() { return SessionError(Kind::decodingFailed); }

    Kind kind() const { return kind_; }
    // Set for invalidDuration only.
    const std::optional<DurationValidationError>& durationError() const { return durationError_; }

    const char* what() const noexcept override;

    bool operator==(const SessionError& other) const {
        return kind_ == other.kind_ && durationError_ == other.durationError_;
    }

  private:
    explicit SessionError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<DurationValidationError> durationError_;
};

// One key naming the case: {"alreadyActive":{}}, {"invalidDuration":{"_0":...}}, ...
Json toJson(const SessionError& error, const JsonCodec& codec);
SessionError sessionErrorFromJson(const Json& json, const JsonCodec& codec);

} // namespace halvenmoor
