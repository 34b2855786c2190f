#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "platform/update/UpdateFeed.h"
#include "platform/update/UpdateInstall.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryDir;

namespace halvenmoor {

class SerialQueue;

// What the update framework tells about the check behind an update.
struct UpdateCheckState {
    bool userInitiated = false;
};

// Where an update went wrong, as the framework's windows tell it.
enum class UpdateProblem {
    check,          // the feed could not be fetched or read
    download,       // the archive could not be fetched
    notVerified,    // the archive is not the signed one of the feed
    notReplaceable, // this copy can't replace itself
    install,        // the new tree could not be put in place
    start,          // the new version didn't start; the previous one is back
};

// The framework's own windows: what it shows the user of an update session.
// Each reply is called at most once, on the main thread.
class UpdateUserDriver {
  public:
    virtual ~UpdateUserDriver() = default;
    // A check the user started is under way.
    virtual void showChecking(std::function<void()> cancel) = 0;
    // An update, with its notes; `downloaded` when it is checked and ready to
    // install. `reply(true)` installs (downloading first), `reply(false)` is "Later".
    virtual void showFound(const UpdateItem& item, bool downloaded,
                           std::function<void(bool install)> reply) = 0;
    // The running version is the newest.
    virtual void showNoneFound(const std::string& currentVersion, std::function<void()> acknowledged) = 0;
    // The archive is on its way; its progress follows.
    virtual void showDownloading(std::function<void()> cancel) = 0;
    virtual void showProgress(std::uint64_t received, std::uint64_t expected) = 0;
    // The archive is downloaded and checked.
    virtual void showReadyToInstall(const UpdateItem& item, std::function<void(bool install)> reply) = 0;
    virtual void showInstalling() = 0;
    virtual void showProblem(UpdateProblem problem, std::function<void()> acknowledged) = 0;
    // Brings the showing window to the front; false when none shows.
    virtual bool activate() = 0;
    // Closes whatever shows.
    virtual void closeWindow() = 0;
};

// The app's answers to the framework's user driver.
class UpdateUserDriverDelegate {
  public:
    virtual ~UpdateUserDriverDelegate() = default;
    // Whether the app reminds of scheduled updates gently, its own way.
    virtual bool supportsGentleScheduledUpdateReminders() const = 0;
    // Whether the framework shows an update a scheduled check found itself.
    virtual bool shouldHandleShowingScheduledUpdate(const UpdateItem& update, bool immediateFocus) = 0;
    // The framework will show the update itself, or won't.
    virtual void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& update,
                                         const UpdateCheckState& state) = 0;
    // The user has turned to the update in the framework's window.
    virtual void didReceiveUserAttention(const UpdateItem& update) = 0;
    // The update session is about to end.
    virtual void willFinishUpdateSession() = 0;
};

// The update framework's updater: fetches the appcast, picks the newest
// signed item newer than the running version, downloads its archive, checks
// its length and Ed25519 signature, and installs it over the running copy's
// tree, which it then leaves for the new version. Created unstarted; no
// request is made before `start()`. Scheduled checks run after `firstCheck`
// and then every `interval`, when automatic checks are on; with automatic
// downloads an update they find is downloaded and checked before it is
// offered. An update found by a scheduled check is shown by the framework's
// windows only when the delegate says so; otherwise the app offers it, and a
// check the user starts shows it. Nothing is ever installed without the
// user's word. Main thread only.
class UpdateController : public QObject {
    Q_OBJECT

  public:
    struct Settings {
        std::string feed;           // the appcast's address: https (or loopback http, see below)
        std::string publicKey;      // base64 of the Ed25519 key its archives are signed with
        std::string currentVersion; // the running copy's, as dotted numbers
        std::filesystem::path root; // the running copy's install tree
        // Where downloads are kept, each in a private folder of its own that
        // goes with it; empty: "updates" in the user's cache folder for the app.
        std::filesystem::path downloads;
        bool loopbackAllowed = false; // plain http to the loopback interface: the tests' switch
        std::chrono::milliseconds firstCheck = std::chrono::seconds(10);
        std::chrono::milliseconds interval = std::chrono::hours(24);
        // Each transfer's deadline, the feed's for feedLimit bytes and a
        // download's for its length.
        TransferDeadlines deadlines;
    };
    struct Hooks {
        StartNewVersion startNewVersion; // none: startNewVersion()
        std::function<void()> quit;      // once the new version runs; none: the application quits
    };

    UpdateController(Settings settings, UpdateUserDriver& driver, UpdateUserDriverDelegate& delegate,
                     Hooks hooks = {}, QObject* parent = nullptr);
    ~UpdateController() override;

    void setAutomaticallyChecksForUpdates(bool on) { automaticChecks_ = on; }
    void setAutomaticallyDownloadsUpdates(bool on) { automaticDownloads_ = on; }

    void startUpdater();
    bool started() const { return started_; }
    // Started, and no check, download or installation under way.
    bool canCheckForUpdates() const;
    // A check the user started: the framework's windows show it through.
    void checkForUpdates();
    // A scheduled check, as the timer runs it.
    void checkForUpdatesInBackground();

  signals:
    void canCheckForUpdatesChanged();

  private:
    enum class Phase { idle, checking, downloading, installing };

    void setPhase(Phase phase);
    void fetchFeed();
    // A GET of an address (already found acceptable), its redirects checked
    // the same way, aborted once it is still under way at `deadline`; it
    // becomes reply_.
    QNetworkReply* get(const std::string& address, std::chrono::milliseconds deadline);
    // Ends the transfer under way, saying why for the log.
    void stop(QNetworkReply& reply, std::string why);
    // Finished without an error, with status 200.
    static bool answered(QNetworkReply& reply);
    // Why a finished transfer brought nothing: why it was stopped, the
    // server's status, or the network's own error (a TLS error among them);
    // empty when it was answered.
    std::string failure(QNetworkReply& reply) const;
    void feedArrived();
    void foundInBackground(const UpdateItem& item);
    void offerScheduled(const UpdateItem& item);
    void present(const UpdateItem& item);
    void download(const UpdateItem& item, bool visible, std::function<void()> then);
    std::filesystem::path downloadsFolder() const;
    // A new private folder and the archive's file in it, open for writing.
    bool prepareDownload();
    // The downloaded archive and its folder go.
    void discardDownload();
    // Writes what has arrived to the archive's file; false (and the
    // transfer aborted) once it is more than `length` or can't be written.
    bool writeOut(QNetworkReply& reply, std::uint64_t length);
    void downloadFinished(const UpdateItem& item, bool visible, std::function<void()> then);
    void install(const UpdateItem& item);
    void fail(UpdateProblem problem);
    void cancel();
    void finishSession();
    void scheduleNext(std::chrono::milliseconds after);
    bool downloaded(const UpdateItem& item) const;

    Settings settings_;
    UpdateUserDriver& driver_;
    UpdateUserDriverDelegate& delegate_;
    Hooks hooks_;
    bool automaticChecks_ = false;
    bool automaticDownloads_ = false;
    bool started_ = false;
    Phase phase_ = Phase::idle;
    bool userSession_ = false;          // the framework's windows show a session the user started or sees
    std::optional<UpdateItem> offered_; // found by a scheduled check, offered by the app
    std::optional<UpdateItem> ready_;   // downloaded and checked, at archivePath_
    QTimer schedule_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    std::string stopped_; // why reply_ was ended here, when it was
    std::unique_ptr<QTemporaryDir> downloads_;
    QFile archive_;
    std::uint64_t received_ = 0;
    std::uint64_t session_ = 0;           // answers of an ended session are dropped
    std::unique_ptr<SerialQueue> worker_; // last: its jobs end before the rest goes
};

} // namespace halvenmoor
