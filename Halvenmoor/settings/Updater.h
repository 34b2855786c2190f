#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>

namespace halvenmoor {

// The app's software updates, over the update framework of platform/update.
// It starts only when the build carries a valid public key for its feed
// (base64 of exactly 32 bytes); without one it stays unstarted for good: no
// check ever runs and none can be started. `available` is a version the app
// offers in its own notice; "Later" puts that version off until the app
// starts again. Main thread only.
class Updater : public QObject {
    Q_OBJECT

  public:
    struct Settings {
        std::optional<std::string> version; // the running copy's; none when unknown
        std::string feed;                   // the feed's address
        std::string publicKey;              // base64
    };

    explicit Updater(Settings settings, QObject* parent = nullptr);

    // The version shown in "About": the running copy's, or "—".
    QString displayVersion() const;
    bool keyValid() const { return keyValid_; }
    bool started() const { return started_; }

    const std::optional<QString>& available() const { return available_; }
    const std::optional<QString>& dismissed() const { return dismissed_; }
    // `available`, unless the user put that very version off.
    std::optional<QString> offeredVersion() const;

    void setAvailable(std::optional<QString> version);
    // "Later": the offered version is put off.
    void dismiss();

  signals:
    void offeredVersionChanged();

  private:
    Settings settings_;
    bool keyValid_ = false;
    bool started_ = false;
    std::optional<QString> available_;
    std::optional<QString> dismissed_;
};

} // namespace halvenmoor
