#pragma once

#include <exception>
#include <optional>

#include <QString>

#include "Halvenmoor/text/Localized.h"
#include "daemon/SessionError.h"

namespace halvenmoor {

// The sentence the user sees for a refused session operation.
QString sessionErrorMessage(const SessionError& error);

// The sentence for whatever an operation threw: a SessionError's own, else
// `otherwise` (already looked up).
QString sessionErrorMessage(const std::exception_ptr& error, const QString& otherwise);

// What a failed start says, the same wherever a session is started: none
// when `error` is empty.
std::optional<QString> startSessionErrorMessage(const std::exception_ptr& error);
// The same, kept to be shown later in the language of the moment.
std::optional<LocalizedText> startSessionError(const std::exception_ptr& error);

} // namespace halvenmoor
