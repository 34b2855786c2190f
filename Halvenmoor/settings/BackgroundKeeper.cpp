#include "Halvenmoor/settings/BackgroundKeeper.h"

#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/LockQuestions.h"

namespace halvenmoor {

namespace {

// Whether `path` lies inside `folder` (both made absolute and normal).
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (path.empty() || folder.empty()) {
        return false;
    }
    const auto file = path.lexically_normal();
    const auto base = folder.lexically_normal();
    auto fileIt = file.begin();
    for (auto baseIt = base.begin(); baseIt != base.end(); ++baseIt) {
        if (baseIt->empty()) {
            continue; // a trailing separator
        }
        if (fileIt == file.end() || *fileIt != *baseIt) {
            return false;
        }
        ++fileIt;
    }
    return fileIt != file.end();
}

} // namespace

BackgroundKeeper::BackgroundKeeper(std::unique_ptr<LoginAgent> agent, QSettings& defaults,
                                   std::filesystem::path installPrefix, const LockQuestions* locks,
                                   QObject* parent)
    : QObject(parent), agent_(std::move(agent)), defaults_(defaults),
      installPrefix_(std::move(installPrefix)), locks_(locks) {
    status_ = agent_->status();
    if (agent_->keepAgentInstalled() && status_ == Status::enabled) {
        agent_->unregisterAgent();
        status_ = agent_->status();
    }
}

bool BackgroundKeeper::somethingLocked() const {
    return locks_ != nullptr && locks_->isSomethingLocked();
}

QString BackgroundKeeper::describe(const LoginAgentError& error) {
    using Kind = LoginAgentError::Kind;
    const QString file = QString::fromStdString(error.file.string());
    // The system's reason comes in its own words.
    const QString reason = QString::fromStdString(error.reason);
    switch (error.kind) {
    case Kind::programNotFound:
        return text("Halven Moor's own program could not be found.");
    case Kind::noHomeFolder:
        return text("There is no home folder to keep the login agent in.");
    case Kind::notWritten:
        return text("The file %@ could not be written: %@.", {file, reason});
    case Kind::notRemoved:
        return text("The file %@ could not be removed: %@.", {file, reason});
    case Kind::unitNotRead:
        return text("systemd could not read the background agent's unit.");
    case Kind::notStarted:
        return text("systemd could not start the background agent.");
    case Kind::startsAtNextLogin:
        return text("The background agent could not be started; it starts at the next login.");
    case Kind::notStopped:
        return text("systemd could not stop the background agent.");
    }
    return {};
}

std::optional<QString> BackgroundKeeper::error() const {
    if (!error_) {
        return std::nullopt;
    }
    return describe(*error_);
}

bool BackgroundKeeper::setEnabled(bool on) {
    if (agent_->keepAgentInstalled()) {
        return false;
    }
    // Asked now, not when the switch was drawn: a lock may have begun since.
    if (!on && somethingLocked()) {
        storeStatus(agent_->status());
        return false;
    }
    storeError(on ? agent_->registerAgent() : agent_->unregisterAgent());
    storeStatus(agent_->status());
    return true;
}

void BackgroundKeeper::registerOnceIfInstalled() {
    if (agent_->keepAgentInstalled()) {
        return;
    }
    if (isInside(agent_->program(), installPrefix_) &&
        !defaults_.value(QLatin1String(registeredOnceKey), false).toBool()) {
        // Written before the attempt: a failed registration is not retried
        // at every start.
        defaults_.setValue(QLatin1String(registeredOnceKey), true);
        setEnabled(true);
    }
}

void BackgroundKeeper::bootOutKeepAgent() {
    agent_->unregisterAgent();
    agent_->stopKeepAgent();
}

void BackgroundKeeper::refreshStatus() {
    storeStatus(agent_->status());
}

void BackgroundKeeper::keepAgentRunning() {
    if (!agent_->keepAgentInstalled() && agent_->status() == Status::enabled) {
        agent_->startAgent();
    }
}

void BackgroundKeeper::watchAgent(std::chrono::milliseconds period, std::function<bool()> mayStart) {
    if (agent_->restartedBySystem()) {
        return;
    }
    mayStart_ = std::move(mayStart);
    if (watch_ == nullptr) {
        watch_ = new QTimer(this);
        connect(watch_, &QTimer::timeout, this, [this] {
            if (!mayStart_ || mayStart_()) {
                keepAgentRunning();
            }
        });
    }
    watch_->start(period);
}

void BackgroundKeeper::storeStatus(Status status) {
    if (status != status_) {
        status_ = status;
        emit statusChanged(status);
    }
}

void BackgroundKeeper::storeError(std::optional<LoginAgentError> error) {
    if (error != error_) {
        error_ = std::move(error);
        emit errorChanged(this->error());
    }
}

} // namespace halvenmoor
