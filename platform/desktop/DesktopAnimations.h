#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

namespace halvenmoor {

// Whether the desktop wants motion, as GNOME's interface setting
// "enable-animations" says. The setting is asked of `gsettings` in a process
// of its own, so the caller's thread never waits on it; `answer` runs once,
// on the caller's thread, with the setting, or with none when the desktop
// has no such setting: no such program, no GNOME schema, an answer other
// than true or false, or no answer within five seconds. Nothing runs once
// `context` is gone.
void readDesktopAnimations(QObject* context, std::function<void(std::optional<bool>)> answer,
                           const QString& program = QStringLiteral("gsettings"));

} // namespace halvenmoor
