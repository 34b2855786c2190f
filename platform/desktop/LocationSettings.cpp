#include "platform/desktop/LocationSettings.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace halvenmoor {

std::function<void()> locationSettingsOpener() {
    // A fixed program and page: nothing from outside reaches the command.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (program.isEmpty()) {
        return {};
    }
    return [program] { QProcess::startDetached(program, {QStringLiteral("location")}); };
}

} // namespace halvenmoor
