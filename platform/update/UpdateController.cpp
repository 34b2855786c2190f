/*
 * Takes an update from the feed to the running new version as a chain of steps on the event loop:
 * fetch the feed, pick the newest item, offer it, download, verify, install and quit. Verification
 * and installation run on a worker queue and hand their results back by queued calls. The
 * callbacks carry the session number they were made under and do nothing once `session_` has moved
 * on. `reply_` is the one transfer in progress, and a new check starts only in the idle phase.
 */
#include "platform/update/UpdateController.h"

#include <vector>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "daemon/SerialQueue.h"
#include "platform/update/NewVersionStart.h"
#include "platform/update/UpdateArchive.h"

namespace halvenmoor {

namespace {

// What the network may hold of an archive before it is written out.
constexpr qint64 archiveBuffer = qint64{1} << 20;

void note(const std::string& text) {
    qWarning("Halven Moor update: %s", text.c_str());
}

std::string seconds(std::chrono::milliseconds duration) {
    // Rounds up to whole seconds, so a short limit never reads as 0: 400 ms gives "1", 1500 ms
    // gives "2".
    return std::to_string((duration.count() + 999) / 1000);
}

UpdateProblem problemOf(InstallFailure failure) {
    switch (failure) {
    case InstallFailure::notVerified:
        return UpdateProblem::notVerified;
    case InstallFailure::notReplaceable:
        return UpdateProblem::notReplaceable;
    case InstallFailure::install:
        return UpdateProblem::install;
    case InstallFailure::start:
        return UpdateProblem::start;
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn about an enumerator left out.
    return UpdateProblem::install;
}

} // namespace

UpdateController::UpdateController(Settings settings, UpdateUserDriver& driver,
                                   UpdateUserDriverDelegate& delegate, Hooks hooks, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), driver_(driver), delegate_(delegate),
      hooks_(std::move(hooks)), network_(std::make_unique<QNetworkAccessManager>()),
      worker_(std::make_unique<SerialQueue>("updates")) {
    // Every redirect is checked like the first address.
    network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // Fires once per start; each background check sets the next one itself.
    schedule_.setSingleShot(true);
    connect(&schedule_, &QTimer::timeout, this, &UpdateController::checkForUpdatesInBackground);
    // The tree an earlier update replaced goes once this version runs.
    if (!settings_.root.empty()) {
        // The task holds its own copy of the root and needs nothing of this object.
        worker_->post([root = settings_.root] { removePreviousTree(root); });
    }
    // So do downloads a run that ended abruptly left; only one copy of the
    // app runs, so none of them is in use. They are named here, before any
    // download of this run can begin.
    std::vector<std::filesystem::path> left;
    std::error_code error;
    // The error code overloads don't throw: a missing folder just means that the loop has no turn.
    for (std::filesystem::directory_iterator it(downloadsFolder(), error), end; !error && it != end;
         it.increment(error)) {
        // The same prefix as in prepareDownload's template; the two must change together.
        if (it->path().filename().string().starts_with("download-")) {
            left.push_back(it->path());
        }
    }
    if (!left.empty()) {
        worker_->post([left = std::move(left)] {
            for (const auto& path : left) {
                // An error on one folder doesn't keep the rest from being removed.
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        });
    }
}

std::filesystem::path UpdateController::downloadsFolder() const {
    if (!settings_.downloads.empty()) {
        return settings_.downloads;
    }
    return std::filesystem::path(
               QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString()) /
           "updates";
}

UpdateController::~UpdateController() {
    // The worker goes first, while the object its tasks reach through `this` is still whole.
    worker_.reset();
    if (reply_ != nullptr) {
        // abort() emits finished at once, which would otherwise run feedArrived or
        // downloadFinished in the middle of the destruction.
        reply_->disconnect(this);
        reply_->abort();
        delete reply_;
    }
}

void UpdateController::startUpdater() {
    if (started_) {
        return;
    }
    started_ = true;
    if (automaticChecks_) {
        scheduleNext(settings_.firstCheck);
    }
    emit canCheckForUpdatesChanged();
}

// Depends on `started_` and `phase_`, so whoever changes either must emit the signal, as
// startUpdater and setPhase do.
bool UpdateController::canCheckForUpdates() const {
    return started_ && phase_ == Phase::idle;
}

void UpdateController::setPhase(Phase phase) {
    if (phase != phase_) {
        phase_ = phase;
        emit canCheckForUpdatesChanged();
    }
}

void UpdateController::scheduleNext(std::chrono::milliseconds after) {
    if (automaticChecks_) {
        // Starting a running timer restarts it, so at most one check is pending.
        schedule_.start(after);
    }
}

bool UpdateController::downloaded(const UpdateItem& item) const {
    // `ready_` is set only after the signature was verified, so a file still arriving never
    // counts. The file itself is looked for too, as it may have been deleted since.
    return ready_ && *ready_ == item && downloads_ != nullptr && archive_.exists();
}

void UpdateController::checkForUpdates() {
    if (!started_) {
        return;
    }
    if (phase_ != Phase::idle) {
        driver_.activate();
        return;
    }
    userSession_ = true;
    // A new number makes the callbacks of an earlier window void; the copy ties this window's
    // cancel button to this check.
    const std::uint64_t session = ++session_;
    driver_.showChecking([this, session] {
        if (session == session_) {
            cancel();
        }
    });
    fetchFeed();
}

void UpdateController::checkForUpdatesInBackground() {
    if (!started_) {
        return;
    }
    // Set before anything can return, so that a skipped or failed check doesn't end the series.
    scheduleNext(settings_.interval);
    // A session the user sees goes on undisturbed.
    if (phase_ != Phase::idle || userSession_) {
        return;
    }
    fetchFeed();
}

void UpdateController::fetchFeed() {
    if (!acceptableAddress(settings_.feed, settings_.loopbackAllowed)) {
        note("the feed's address is neither https nor allowed: " + settings_.feed);
        if (userSession_) {
            fail(UpdateProblem::check);
        }
        // No phase was set and no reply begun, so there is nothing to undo.
        return;
    }
    setPhase(Phase::checking);
    QNetworkReply* reply = get(settings_.feed, settings_.deadlines.forLength(feedLimit));
    new FeedReading(*reply);
    connect(reply, &QNetworkReply::finished, this, &UpdateController::feedArrived);
}

// Shared by feed and archive. Two limits apply: the transfer timeout ends a connection on which
// nothing moves, the timer below one that keeps trickling but takes too long in all.
QNetworkReply* UpdateController::get(const std::string& address, std::chrono::milliseconds deadline) {
    QNetworkRequest request(QUrl(QString::fromStdString(address)));
    request.setTransferTimeout(static_cast<int>(settings_.deadlines.stall.count()));
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_->get(request);
    // A reason left from the transfer before would otherwise be reported for this one.
    stopped_.clear();
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (reply != reply_) {
            return; // cancelled meanwhile
        }
        const std::string to = target.toString().toStdString();
        if (acceptableAddress(to, settings_.loopbackAllowed)) {
            // Under the policy set in the constructor, Qt follows a redirect only after this
            // signal.
            emit reply->redirectAllowed();
        } else {
            stop(*reply, "a redirect to " + to + " is not allowed");
        }
    });
    // A child of the reply, so it goes with it.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, reply, deadline] {
        if (reply == reply_) {
            stop(*reply, "no whole answer within " + seconds(deadline) + " s");
        }
    });
    timer->start(deadline);
    // The handlers above compare with this to recognise a transfer that was cancelled or replaced.
    reply_ = reply;
    return reply;
}

void UpdateController::stop(QNetworkReply& reply, std::string why) {
    // The first reason is the one: aborting can bring on others.
    if (stopped_.empty()) {
        stopped_ = std::move(why);
    }
    // abort() emits finished before it returns, so the finished handler may have run by the time
    // the caller goes on. A reply that has already finished, as when downloadFinished calls
    // writeOut, only gets its reason recorded.
    if (!reply.isFinished()) {
        reply.abort();
    }
}

bool UpdateController::answered(QNetworkReply& reply) {
    return reply.error() == QNetworkReply::NoError &&
           reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

// Goes from the most to the least specific: the reason given to stop(), the HTTP status, the
// stall, then Qt's own text. The status comes before the network error because Qt reports a 404 as
// an error too. An empty result means the transfer itself went well.
std::string UpdateController::failure(QNetworkReply& reply) const {
    if (!stopped_.empty()) {
        return stopped_;
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        const QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return "the server answered with HTTP status " + std::to_string(status.toInt()) +
               (phrase.isEmpty() ? std::string() : " (" + phrase.toStdString() + ")");
    }
    // Nothing here aborts a transfer without saying why, so one cancelled
    // without a reason ran into the stall limit.
    if (reply.error() == QNetworkReply::OperationCanceledError ||
        reply.error() == QNetworkReply::TimeoutError) {
        return "nothing arrived for " + seconds(settings_.deadlines.stall) + " s";
    }
    if (reply.error() != QNetworkReply::NoError) {
        return reply.errorString().toStdString();
    }
    return {};
}

void UpdateController::feedArrived() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (reply == nullptr) {
        return;
    }
    // Not deleted at once, because this runs inside one of the reply's own signals.
    reply->deleteLater();
    // Idle before any outcome is shown, so that an answer from the user can lead straight to the
    // next step.
    setPhase(Phase::idle);
    std::optional<std::vector<UpdateItem>> items;
    std::string why;
    // Asked before failure(), so that a feed over the limit is reported by its length.
    if (FeedReading::tooLong(*reply)) {
        why = "the feed is longer than " + std::to_string(feedLimit) + " bytes";
    } else if (why = failure(*reply); why.empty()) {
        if (const auto feed = FeedReading::take(*reply)) {
            items = parseAppcast(*feed);
        }
        if (!items) {
            why = "the answer is not an appcast feed";
        }
    }
    if (!items) {
        note("the feed of " + settings_.feed + " was refused: " + why);
        // A scheduled check leaves what is offered as it is.
        if (userSession_) {
            fail(UpdateProblem::check);
        }
        return;
    }
    const auto newest = newestUpdate(*items, settings_.currentVersion);
    if (userSession_) {
        if (!newest) {
            // Keeps the current number instead of raising it: the window belongs to the check
            // already under way.
            const std::uint64_t session = session_;
            driver_.showNoneFound(settings_.currentVersion, [this, session] {
                if (session == session_) {
                    driver_.closeWindow();
                    finishSession();
                }
            });
            return;
        }
        delegate_.willHandleShowingUpdate(true, *newest, UpdateCheckState{true});
        present(*newest);
        return;
    }
    if (!newest) {
        if (offered_) {
            finishSession(); // what was offered is gone from the feed
        }
        return;
    }
    foundInBackground(*newest);
}

void UpdateController::foundInBackground(const UpdateItem& item) {
    if (automaticDownloads_ && !downloaded(item) && canReplaceTree(settings_.root)) {
        // The offer waits for a verified archive. When this silent download fails it is only
        // logged, and this check offers nothing.
        download(item, false, [this, item] { offerScheduled(item); });
        return;
    }
    offerScheduled(item);
}

void UpdateController::offerScheduled(const UpdateItem& item) {
    // Remembered even when the delegate shows the item itself, so that a later check can end the
    // offer once the feed has nothing newer.
    offered_ = item;
    const bool handle = delegate_.shouldHandleShowingScheduledUpdate(item, false);
    delegate_.willHandleShowingUpdate(handle, item, UpdateCheckState{false});
    if (handle) {
        userSession_ = true;
        present(item);
    }
}

void UpdateController::present(const UpdateItem& item) {
    // The one number serves the whole way from offer to download to the final question, as none of
    // these steps raises it; a cancel or a failure does.
    const std::uint64_t session = ++session_;
    driver_.showFound(item, downloaded(item), [this, item, session](bool install) {
        if (session != session_) {
            return;
        }
        if (!install) {
            driver_.closeWindow();
            finishSession();
        } else if (downloaded(item)) {
            // `this->` is needed because the parameter `install` hides the method.
            this->install(item);
        } else {
            driver_.showDownloading([this, session] {
                if (session == session_) {
                    cancel();
                }
            });
            // This continuation runs only after the archive was verified, so the question it asks
            // is about a file that can be installed.
            download(item, true, [this, item, session] {
                driver_.showReadyToInstall(item, [this, item, session](bool install) {
                    if (session != session_) {
                        return;
                    }
                    if (install) {
                        this->install(item);
                    } else {
                        driver_.closeWindow();
                        finishSession();
                    }
                });
            });
        }
    });
    delegate_.didReceiveUserAttention(item);
}

bool UpdateController::prepareDownload() {
    // `downloads_` and `archive_` hold one download at a time, so the earlier one goes first.
    discardDownload();
    const std::filesystem::path base = downloadsFolder();
    std::error_code error;
    // An error shows itself in the next step, where the temporary folder turns out not to be
    // valid.
    std::filesystem::create_directories(base, error);
    // A folder of the user's alone (0700), removed with everything in it.
    downloads_ = std::make_unique<QTemporaryDir>(QString::fromStdString((base / "download-XXXXXX").string()));
    if (!downloads_->isValid()) {
        downloads_.reset();
        return false;
    }
    archive_.setFileName(downloads_->filePath(QStringLiteral("update.archive")));
    // NewOnly fails if the file already exists. On false the caller clears up with
    // discardDownload.
    return archive_.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
           archive_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void UpdateController::discardDownload() {
    // The mark goes first and the folder last, after the file in it was closed. Calling this with
    // nothing downloaded does no harm.
    ready_.reset();
    archive_.close();
    archive_.setFileName(QString());
    downloads_.reset();
}

// `visible` decides whether progress and failures are shown; without it they are only logged or
// dropped. `then` runs on success alone.
void UpdateController::download(const UpdateItem& item, bool visible, std::function<void()> then) {
    // Never more than the ceiling, whatever the feed says.
    if (item.length == 0 || item.length > updateArchiveCeiling() ||
        !acceptableAddress(item.url, settings_.loopbackAllowed) || !prepareDownload()) {
        note("the archive can't be fetched from " + item.url);
        discardDownload();
        if (visible) {
            fail(UpdateProblem::download);
        }
        return;
    }
    setPhase(Phase::downloading);
    received_ = 0;
    QNetworkReply* reply = get(item.url, settings_.deadlines.forLength(item.length));
    // Qt stops reading from the connection while the buffer is full, so a slow disk slows the
    // sender instead of filling memory.
    reply->setReadBufferSize(archiveBuffer);
    // An answer that announces more than the feed's length is not the archive.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, length = item.length] {
        // Stays false when no length is announced; then the count in writeOut is the only bound.
        bool known = false;
        const qulonglong announced = reply->header(QNetworkRequest::ContentLengthHeader).toULongLong(&known);
        if (known && announced > length) {
            stop(*reply, "the server announces " + std::to_string(announced) + " bytes, the feed " +
                             std::to_string(length));
        }
    });
    // Written out as it comes, never more than the feed's length.
    connect(reply, &QNetworkReply::readyRead, this,
            [this, reply, length = item.length] { writeOut(*reply, length); });
    if (visible) {
        // The count can pass the length by the block that ends the transfer, so it is capped for
        // display.
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, length = item.length] { driver_.showProgress(std::min(received_, length), length); });
    }
    connect(reply, &QNetworkReply::finished, this,
            [this, item, visible, then = std::move(then)] { downloadFinished(item, visible, then); });
}

bool UpdateController::writeOut(QNetworkReply& reply, std::uint64_t length) {
    const QByteArray bytes = reply.readAll();
    received_ += static_cast<std::uint64_t>(bytes.size());
    // Counted before writing, so the surplus never reaches the disk: with a length of 1000 and 900
    // received, a block of 200 makes 1100, and none of it is written.
    if (received_ > length) {
        stop(reply, "the answer is longer than the feed's " + std::to_string(length) + " bytes");
        return false;
    }
    if (archive_.write(bytes) != bytes.size()) {
        stop(reply, "the download can't be written: " + archive_.errorString().toStdString());
        return false;
    }
    return true;
}

void UpdateController::downloadFinished(const UpdateItem& item, bool visible, std::function<void()> then) {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (reply == nullptr) {
        return;
    }
    reply->deleteLater();
    // The last bytes may still be in the reply's buffer, hence one more writeOut. An answer that
    // is too short passes here and is refused by verifyArchive, which compares the lengths.
    const bool complete = answered(*reply) && writeOut(*reply, item.length) && archive_.flush();
    std::string why = failure(*reply);
    // The transfer has no fault of its own, so the flush is what failed.
    if (!complete && why.empty()) {
        why = "the download can't be written: " + archive_.errorString().toStdString();
    }
    // Closed before the worker opens the same path; the name stays set for install.
    archive_.close();
    if (!complete) {
        note("the archive could not be fetched from " + item.url + ": " + why);
        discardDownload();
        setPhase(Phase::idle);
        if (visible) {
            fail(UpdateProblem::download);
        }
        return;
    }
    // Checked off the main thread: the whole archive is read.
    const std::uint64_t session = session_;
    worker_->post([this, item, visible, then, session, path = archive_.fileName().toStdString(),
                   key = settings_.publicKey] {
        const auto wrong = verifyArchive(path, item.length, item.signature, key);
        QMetaObject::invokeMethod(
            this,
            [this, item, visible, then, session, wrong] {
                if (session != session_) {
                    return; // cancelled meanwhile
                }
                setPhase(Phase::idle);
                if (wrong) {
                    note("the archive of " + item.version + " was refused: " + *wrong);
                    discardDownload();
                    if (visible) {
                        fail(UpdateProblem::notVerified);
                    }
                    return;
                }
                // The only place that marks an archive as ready.
                ready_ = item;
                then();
            },
            Qt::QueuedConnection);
    });
}

// The result is handled without comparing sessions: an installation that has begun runs to its
// end, even if its window was closed.
void UpdateController::install(const UpdateItem& item) {
    if (!canReplaceTree(settings_.root)) {
        fail(UpdateProblem::notReplaceable);
        return;
    }
    setPhase(Phase::installing);
    driver_.showInstalling();
    StartNewVersion start = hooks_.startNewVersion;
    if (!start) {
        // The wrapper brings in the default limit, which a plain function pointer would lose.
        start = [](const std::filesystem::path& executable) { return startNewVersion(executable); };
    }
    worker_->post([this, item, start, path = archive_.fileName().toStdString(), key = settings_.publicKey,
                   root = settings_.root] {
        std::string why;
        // Belongs on the worker because the default start blocks until the new version answers, up
        // to 30 seconds. The key goes along with the archive's path.
        const auto failure = installUpdate(path, item, key, root, start, &why);
        QMetaObject::invokeMethod(
            this,
            [this, failure, why] {
                setPhase(Phase::idle);
                // The archive is of no more use, whatever happened.
                discardDownload();
                if (failure) {
                    note("the update was not installed: " + why);
                    fail(problemOf(*failure));
                    return;
                }
                driver_.closeWindow();
                finishSession();
                if (hooks_.quit) {
                    hooks_.quit();
                } else {
                    // Queued, so this handler returns before the application begins to quit.
                    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
                }
            },
            Qt::QueuedConnection);
    });
}

void UpdateController::fail(UpdateProblem problem) {
    // Voids the callbacks of the window shown before. `userSession_` is left as it is, so in a
    // visible session scheduled checks hold off until the message is closed.
    const std::uint64_t session = ++session_;
    driver_.showProblem(problem, [this, session] {
        if (session == session_) {
            driver_.closeWindow();
            finishSession();
        }
    });
}

void UpdateController::cancel() {
    if (reply_ != nullptr) {
        QNetworkReply* reply = reply_;
        // Cleared and disconnected before the abort, whose finished signal would otherwise report
        // the user's own cancel as a failed download.
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        discardDownload();
    }
    // An installation can't be called back, so its phase lasts until the worker's result arrives
    // and no check starts meanwhile.
    if (phase_ != Phase::installing) {
        setPhase(Phase::idle);
    }
    driver_.closeWindow();
    finishSession();
}

void UpdateController::finishSession() {
    // Raised here, so that whatever callbacks were handed out in this session do nothing from now
    // on.
    ++session_;
    userSession_ = false;
    offered_.reset();
    // Told last, when the state is already that of no session.
    delegate_.willFinishUpdateSession();
}

} // namespace halvenmoor
