#include "Halvenmoor/sessions/SessionErrorMessage.h"

#include <cstdint>
#include <variant>

#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

namespace {

QString durationMessage(const DurationValidationError& error) {
    if (std::holds_alternative<DurationValidationError::TooShort>(error.value)) {
        return localized(QStringLiteral("Sessions must be at least a minute."));
    }
    if (const auto* exceeds = std::get_if<DurationValidationError::ExceedsMax>(&error.value)) {
        const auto hours = static_cast<std::int64_t>(exceeds->maxDuration / 3600);
        return localized(QStringLiteral("This tier allows at most %lld hours."), {hours});
    }
    return localized(QStringLiteral("Could not start the session."));
}

} // namespace

QString sessionErrorMessage(const SessionError& error) {
    switch (error.kind()) {
    case SessionError::Kind::invalidDuration:
        return error.durationError() ? durationMessage(*error.durationError())
                                     : localized(QStringLiteral("Could not start the session."));
    case SessionError::Kind::alreadyActive:
        return localized(QStringLiteral("A session is already running."));
    case SessionError::Kind::noActiveSession:
        return localized(QStringLiteral("No session is running."));
    case SessionError::Kind::tierForbidsEarlyEnd:
        return localized(QStringLiteral("This session cannot be ended early."));
    case SessionError::Kind::filterUnavailable:
        return localized(QStringLiteral("Browser blocking is not running. Restart Halven Moor."));
    case SessionError::Kind::decodingFailed:
        return localized(QStringLiteral("Something went wrong."));
    }
    return localized(QStringLiteral("Something went wrong."));
}

QString sessionErrorMessage(const std::exception_ptr& error, const QString& otherwise) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const SessionError& refused) {
        return sessionErrorMessage(refused);
    } catch (...) {
    }
    return otherwise;
}

std::optional<QString> startSessionErrorMessage(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    return sessionErrorMessage(error, localized(QStringLiteral("Could not start the session.")));
}

std::optional<LocalizedText> startSessionError(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    return LocalizedText([error] { return startSessionErrorMessage(error).value_or(QString()); });
}

} // namespace halvenmoor
