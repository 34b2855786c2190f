#include "platform/desktop/DesktopAnimations.h"

#include <memory>

#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace halvenmoor {

void readDesktopAnimations(QObject* context, std::function<void(std::optional<bool>)> answer,
                           const QString& program) {
    auto* process = new QProcess(context);
    process->setProgram(program);
    process->setArguments({QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                           QStringLiteral("enable-animations")});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    // The first of the answer, a failure to start and the time limit wins.
    // The context's end also ends the process, which then finishes: no
    // answer goes out by then.
    auto reply = [answer = std::move(answer), answered = std::make_shared<bool>(false),
                  alive = QPointer<QObject>(context)](std::optional<bool> value) {
        if (alive && !*answered) {
            *answered = true;
            answer(value);
        }
    };
    QObject::connect(
        process, &QProcess::finished, process, [process, reply](int code, QProcess::ExitStatus how) {
            const QByteArray said = process->readAllStandardOutput().trimmed();
            std::optional<bool> value;
            if (how == QProcess::NormalExit && code == 0 && (said == "true" || said == "false")) {
                value = said == "true";
            }
            reply(value);
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, reply](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             reply(std::nullopt);
                             process->deleteLater();
                         }
                     });
    // A process that hangs is stopped; its end then frees it.
    QTimer::singleShot(5000, process, [process, reply] {
        reply(std::nullopt);
        process->kill();
    });
    process->start();
}

} // namespace halvenmoor
