#include "daemon/SessionError.h"

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

constexpr EnumNames<SessionError::Kind, 6> caseNames{"SessionError",
                                                     {"alreadyActive", "noActiveSession", "invalidDuration",
                                                      "tierForbidsEarlyEnd", "filterUnavailable",
                                                      "decodingFailed"}};

} // namespace

const char* SessionError::what() const noexcept {
    switch (kind_) {
    case Kind::alreadyActive:
        return "A session is already running.";
    case Kind::noActiveSession:
        return "No session is running.";
    case Kind::invalidDuration:
        return "The session length doesn't suit its tier.";
    case Kind::tierForbidsEarlyEnd:
        return "This session cannot be ended early.";
    case Kind::filterUnavailable:
        return "Browser blocking is not running.";
    case Kind::decodingFailed:
        return "A message could not be read.";
    }
    return "The session operation failed.";
}

Json toJson(const SessionError& error, const JsonCodec& codec) {
    const auto name = caseNames.rawText(error.kind());
    if (error.kind() == SessionError::Kind::invalidDuration && error.durationError()) {
        return tagged(name, JsonObjectWriter(codec).put("_0", *error.durationError()).done());
    }
    return tagged(name);
}

SessionError sessionErrorFromJson(const Json& json, const JsonCodec& codec) {
    const TaggedCase found = readTagged(json, caseNames.names, caseNames.typeName);
    if (found.name == "alreadyActive") {
        return SessionError::alreadyActive();
    }
    if (found.name == "noActiveSession") {
        return SessionError::noActiveSession();
    }
    if (found.name == "invalidDuration") {
        JsonObjectReader reader(found.payload, codec, "SessionError.invalidDuration");
        return SessionError::invalidDuration(reader.required<DurationValidationError>("_0"));
    }
    if (found.name == "tierForbidsEarlyEnd") {
        return SessionError::tierForbidsEarlyEnd();
    }
    if (found.name == "filterUnavailable") {
        return SessionError::filterUnavailable();
    }
    return SessionError::decodingFailed();
}

} // namespace halvenmoor
