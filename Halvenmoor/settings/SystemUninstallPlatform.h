#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Halvenmoor/settings/Uninstaller.h"
#include "platform/desktop/Keychain.h"

namespace halvenmoor {

class BackgroundKeeper;
class CommandRunner;

// The uninstaller's doings on this computer: pkexec with a fixed command for
// a machine-wide copy or the administrator's keep agent, the freedesktop
// Trash for the user's own copy, the keychain, the data folder, the settings
// file and the browsers' host manifests.
class SystemUninstallPlatform final : public UninstallPlatform {
  public:
    struct Places {
        std::filesystem::path executable; // the running app's
        std::filesystem::path dataFolder; // the app's data
        std::filesystem::path dataHome;   // holds the user's Trash
        std::filesystem::path settingsFile;
        std::filesystem::path systemTree;               // where a copy for every user lies
        std::vector<std::string> keychainAccounts = {}; // the app's items in the keychain
    };

    // The command pkexec runs: the remover inside the machine-wide tree.
    static std::vector<std::string> privilegedCommand(const std::filesystem::path& systemTree);

    SystemUninstallPlatform(Places places, BackgroundKeeper& keeper, Keychain keychain,
                            std::shared_ptr<CommandRunner> runner);

    bool keepAgentPresent() const override;
    bool installed() const override;
    UninstallRemoval removeApp(bool keepPresent) override;
    void stopKeepAgent() override;
    void removeUserData(std::function<void()> done) override;
    void bootOutAgents() override;
    void quit() override;

    // Ends every other process of this user running `executable`.
    static void stopOtherInstances(const std::filesystem::path& executable);

  private:
    Places places_;
    BackgroundKeeper& keeper_;
    Keychain keychain_;
    std::shared_ptr<CommandRunner> runner_;
};

} // namespace halvenmoor
