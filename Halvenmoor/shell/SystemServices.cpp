#include "Halvenmoor/shell/SystemServices.h"

#include <stdexcept>

#include <QPointer>
#include <QtGlobal>

#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/browser/BrowserEnforcer.h"
#include "Halvenmoor/browser/NetworkChannelLookup.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/DataDirectory.h"
#include "daemon/FileStateStore.h"
#include "daemon/SecureRandom.h"
#include "platform/BootInfo.h"
#include "platform/LibprocScanner.h"

namespace halvenmoor {

namespace {

// Where the state goes when the user has no data folder: nowhere. Every save
// fails, which the daemon ignores, so sessions still run until the app quits.
class UnsavedStateStore final : public StateStore {
  public:
    std::optional<DaemonState> load() override { return std::nullopt; }
    void save(const DaemonState&) override {
        throw std::runtime_error("There's no folder to keep the state in.");
    }
};

std::shared_ptr<StateStore> systemStateStore() {
    try {
        return std::make_shared<FileStateStore>((dataDirectory() / "state.json").string());
    } catch (const DataDirectoryError& error) {
        qWarning("Sessions won't survive a restart: %s", error.what());
        return std::make_shared<UnsavedStateStore>();
    }
}

} // namespace

DaemonClient::Collaborators SystemServices::daemonCollaborators() {
    return DaemonClient::Collaborators{
        .clock = std::make_shared<SystemClock>(),
        .store = systemStateStore(),
        .random = std::make_shared<SecureRandom>(),
        .scanner = std::make_shared<LibprocScanner>(),
        .calendar = Calendar::current(),
        .bootTime = [] { return BootInfo().bootTime(); },
    };
}

void SystemServices::startDaemon(DaemonClient& client, const std::shared_ptr<BrowserBlocker>& browsers) {
    if (client.isStarted() || browsers == nullptr) {
        return;
    }
    // Each report becomes its own operation, in the order reported. Guarded:
    // the daemon holds the blocker, so the blocker can outlive the client.
    browsers->onBlocked = [client = QPointer<DaemonClient>(&client)](const BlockedEvent& event) {
        if (client) {
            client->post([event](Daemon& daemon) { daemon.reportBlocked(event); });
        }
    };
    client.start({std::make_shared<BrowserEnforcer>(EnforcerKind::filter, browsers)});
}

std::unique_ptr<ChannelLookup> SystemServices::channelLookup() {
    static const SystemClock clock;
    return std::make_unique<NetworkChannelLookup>(std::make_unique<NetworkChannelFetcher>(), clock);
}

} // namespace halvenmoor
