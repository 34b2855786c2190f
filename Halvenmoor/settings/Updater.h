#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "platform/update/UpdateController.h"

namespace halvenmoor {

// The app's software updates, over the update framework of platform/update.
// It makes the framework's controller unstarted and starts it only when the
// build carries a valid public key for its feed (base64 of exactly 32
// bytes), with automatic checks and downloads; without one it stays
// unstarted for good: no check ever runs and none can be started. It
// answers the framework's user driver: an update a scheduled check finds
// while a main window shows is the app's to offer (`available`, in the
// root view's notice), and "Later" puts that version off until the app
// starts again. Main thread only.
class Updater : public QObject, public UpdateUserDriverDelegate {
    Q_OBJECT

  public:
    struct Settings {
        std::optional<std::string> version = {}; // the running copy's; none when unknown
        std::string feed = {};                   // the feed's address
        std::string publicKey = {};              // base64
        std::filesystem::path root = {};         // the running copy's install tree
        bool loopbackAllowed = false;            // plain http from the loopback interface: the tests' switch
        std::chrono::milliseconds firstCheck = UpdateController::Settings{}.firstCheck;
    };

    // `driver` shows the framework's windows; none: an UpdateWindow.
    explicit Updater(Settings settings, std::unique_ptr<UpdateUserDriver> driver = {},
                     UpdateController::Hooks hooks = {}, QObject* parent = nullptr);
    ~Updater() override;

    // The version shown in "About": the running copy's, or "—".
    QString displayVersion() const;
    bool keyValid() const { return keyValid_; }
    bool started() const { return controller_->started(); }
    // The key test passes and the framework can check now.
    bool canCheck() const;
    // A check the user started: the framework's windows take over.
    void checkForUpdates();

    const std::optional<QString>& available() const { return available_; }
    const std::optional<QString>& dismissed() const { return dismissed_; }
    // `available`, unless the user put that very version off.
    std::optional<QString> offeredVersion() const;
    // "Later": the offered version is put off.
    void dismiss();

    // Whether a main window of the app shows; the first visible top-level
    // window that is neither a dialog nor a panel. Tests replace it.
    std::function<bool()> hasVisibleMainWindow = &Updater::anyMainWindowVisible;
    static bool anyMainWindowVisible();

    UpdateUserDriver& driver() { return *driver_; }
    UpdateController& controller() { return *controller_; }

    // The answers to the framework's user driver.
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    bool shouldHandleShowingScheduledUpdate(const UpdateItem& update, bool immediateFocus) override;
    void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& update,
                                 const UpdateCheckState& state) override;
    void didReceiveUserAttention(const UpdateItem& update) override;
    void willFinishUpdateSession() override;

  signals:
    void offeredVersionChanged();
    void canCheckChanged();

  private:
    void setAvailable(std::optional<QString> version);

    Settings settings_;
    bool keyValid_ = false;
    std::optional<QString> available_;
    std::optional<QString> dismissed_;
    std::unique_ptr<UpdateUserDriver> driver_;
    std::unique_ptr<UpdateController> controller_;
};

} // namespace halvenmoor
