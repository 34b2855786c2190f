#include "Halvenmoor/control/ControlServer.h"

#include <algorithm>
#include <exception>

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "HalvenmoorCore/control/ControlRefusal.h"
#include "HalvenmoorCore/control/ControlReport.h"
#include "HalvenmoorCore/control/ControlTime.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/JsonText.h"
#include "HalvenmoorCore/support/Text.h"
#include "daemon/Daemon.h"
#include "daemon/SessionError.h"

namespace halvenmoor {

namespace {

const std::string closing = "Halven Moor is closing.";
const std::string wentWrong = "Something went wrong. Nothing was changed.";
const std::string tryInApp = "Couldn't start the session. Try it in the Halven Moor app.";

std::string quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

// One connection's answer. Whatever happens to the call (the server goes
// away with it queued, say), the client hears something: a reply dropped
// unanswered says the app is closing. Only the first answer is written.
class PendingReply {
  public:
    explicit PendingReply(ControlListener::Respond respond) : respond_(std::move(respond)) {}
    ~PendingReply() { respond_(ControlChannel::Reply{false, closing}); }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void answer(const ControlChannel::Reply& reply) { respond_(reply); }

  private:
    ControlListener::Respond respond_;
};

} // namespace

ControlServer::ControlServer(ControlServices services, std::string path, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      rules_([](std::string_view bundleID) { return Daemon::canClose(bundleID); }) {
    const std::shared_ptr<Clock> clock = services_.clock;
    auto handler = [this, clock](ControlChannel::Request request, ControlListener::Respond respond) {
        // Parsed here, on the connection's thread; only the run needs the
        // main thread. The listener never calls this once the server's
        // destructor has stopped it, so `this` is alive for the call.
        ControlRequest::Parsed parsed =
            ControlRequest::parse(request.tool, request.arguments, clock->now(), Calendar::current());
        auto pending = std::make_shared<PendingReply>(std::move(respond));
        QMetaObject::invokeMethod(
            this,
            [this, parsed = std::move(parsed), pending] {
                handle(parsed, [pending](Reply reply) {
                    // Written off the main thread: a client slow to read
                    // never holds the app up.
                    QThreadPool::globalInstance()->start(
                        [pending, reply = std::move(reply)] { pending->answer(reply); });
                });
            },
            Qt::QueuedConnection);
    };
    auto listener = std::make_unique<ControlListener>(std::move(path), std::move(handler));
    try {
        listener->start();
        listener_ = std::move(listener);
    } catch (const std::exception& error) {
        qWarning("Halven Moor: the Claude connector couldn't listen: %s", error.what());
    }
}

ControlServer::~ControlServer() {
    if (listener_) {
        listener_->stop();
    }
}

ControlServer::Reply ControlServer::fitted(Reply reply) {
    // The reader on the other end gives up on a longer line, and the chat
    // would hear that the app didn't answer, though it did the work.
    if (reply.line().size() < ControlChannel::maxMessage) {
        return reply;
    }
    return Reply{reply.ok, reply.ok ? "Done, but the answer was too long to send. The Halven Moor app shows "
                                      "the result."
                                    : "That couldn't be done, and the answer was too long to send. Ask for "
                                      "less at a time."};
}

void ControlServer::handle(const ControlRequest::Parsed& parsed, Done reply) {
    const Done done = [reply = std::move(reply)](Reply answer) { reply(fitted(std::move(answer))); };
    if (const auto* refusal = std::get_if<ControlRefusal>(&parsed)) {
        done(Reply::refused(*refusal));
        return;
    }
    try {
        execute(std::get<ControlRequest>(parsed), done);
    } catch (const ControlRefusal& refusal) {
        done(Reply::refused(refusal));
    } catch (const std::exception&) {
        done(Reply{false, wentWrong});
    }
}

void ControlServer::execute(const ControlRequest& request, Done done) {
    using Kind = ControlRequest::Kind;
    switch (request.kind()) {
    case Kind::getStatus:
        done(getStatus());
        return;
    case Kind::listBlocks:
        done(listBlocks());
        return;
    case Kind::getStats:
        done(Reply{true, ControlReport::text(
                             ControlReport::stats(services_.history(), services_.state().recentBlocked,
                                                  request.get<ControlRequest::GetStats>()->days))});
        return;
    case Kind::listSessions:
        done(listSessions());
        return;
    case Kind::listInstalledApps:
        done(listInstalledApps(*request.get<ControlRequest::ListInstalledApps>()));
        return;
    case Kind::turnOnBlock:
        done(turnOnBlock(*request.get<ControlRequest::TurnOnBlock>()));
        return;
    case Kind::setLock:
        done(setLock(*request.get<ControlRequest::SetLock>()));
        return;
    case Kind::addToBlock:
        done(addToBlock(*request.get<ControlRequest::AddToBlock>()));
        return;
    case Kind::createBlock:
        done(createBlock(*request.get<ControlRequest::CreateBlock>()));
        return;
    case Kind::startSession:
        startSession(*request.get<ControlRequest::StartSession>(), std::move(done));
        return;
    }
}

// ---- Shared steps -------------------------------------------------------------

Block ControlServer::findBlock(const std::string& ref) const {
    if (const auto id = Uuid::parse(ref)) {
        if (auto found = services_.block(*id)) {
            return *found;
        }
    }
    const std::vector<Block>& blocks = services_.blocks();
    std::vector<const Block*> matches;
    for (const Block& block : blocks) {
        if (block.name == ref) {
            matches.push_back(&block);
        }
    }
    if (matches.empty()) {
        for (const Block& block : blocks) {
            if (sameIgnoringCase(block.name, ref)) {
                matches.push_back(&block);
            }
        }
    }
    if (matches.empty()) {
        throw ControlRefusal("There's no block called " + quoted(ref) + ". See list_blocks.");
    }
    if (matches.size() > 1) {
        throw ControlRefusal("More than one block is called " + quoted(ref) +
                             ". Use its id from list_blocks.");
    }
    return *matches.front();
}

void ControlServer::apply(const std::optional<Block>& before, const Block& after) {
    std::optional<Block> stored;
    if (before) {
        stored = services_.block(before->id);
        if (!stored || *stored != *before) {
            throw ControlRefusal("That block just changed. Try again.");
        }
    }
    // Every lock question of the save at one moment, asked once: the store
    // is then told they are answered, so it doesn't ask them again.
    const auto refusal = services_.locks->ask([&](const LockRules& locks) -> std::optional<ControlRefusal> {
        const bool oldIsLocked = stored && locks.isBlockLocked(*stored);
        if (auto refusal = rules_.check(stored, after, oldIsLocked, locks.lockTime(), locks.bootID())) {
            return refusal;
        }
        if (locks.refusesSiteLock(stored, after)) {
            return ControlRefusal::noBrowser();
        }
        return std::nullopt;
    });
    if (refusal) {
        throw *refusal;
    }
    if (services_.held && services_.held()) {
        throw ControlRefusal::blocksHeld();
    }
    if (const auto overflow = services_.overflow ? services_.overflow(after) : std::nullopt) {
        throw ControlRefusal::overLimit(*overflow, "Nothing was changed.");
    }
    if (!services_.save(after, true, true)) {
        throw ControlRefusal("Couldn't save that. Nothing was changed.");
    }
}

BlockLock ControlServer::blockLock(const ControlLock& lock) const {
    return lock.blockLock(services_.locks->bootID(), services_.places(), services_.placesReadable(),
                          services_.locationAllowed());
}

bool ControlServer::refreshInstalledApps(bool force) {
    // Timed on the monotonic clock: a wall clock set back would otherwise
    // hold off every rescan until it caught up again.
    const Clock::Monotonic now = services_.clock->monotonicNow();
    if (scannedAt_ && now - *scannedAt_ < (force ? std::chrono::seconds(2) : std::chrono::seconds(120))) {
        return false;
    }
    installed_ = services_.scanApps();
    scannedAt_ = now;
    return true;
}

ControlRules::Apps ControlServer::resolveApps(const std::vector<std::string>& texts) {
    if (texts.empty()) {
        return {};
    }
    refreshInstalledApps(false);
    ControlRules::Apps first = rules_.apps(texts, installed_);
    if (!first.rejected.empty() && refreshInstalledApps(true)) {
        return rules_.apps(texts, installed_);
    }
    return first;
}

std::string ControlServer::rejectedLines(const ControlMerge& merge) {
    // A sentence, not a list: a few reasons, and how many more there were.
    constexpr std::size_t shown = 10;
    std::string text;
    for (std::size_t i = 0; i < merge.rejected.size() && i < shown; ++i) {
        if (!text.empty()) {
            text += ' ';
        }
        text += ControlRefusal::quotedEntry(merge.rejected[i].entry) + ": " + merge.rejected[i].reason;
    }
    if (merge.rejected.size() > shown) {
        text += " " + groupedNumber(merge.rejected.size() - shown) + " more couldn't be added either.";
    }
    return text;
}

ControlServer::Reply ControlServer::statusText(const std::string& sentence, const Block& block) const {
    const JSONObject summary = ControlReport::removing(
        ControlReport::summary(block, services_.locks->isBlockLocked(block), services_.places()),
        {"site_count", "app_count"});
    return Reply{true, sentence + "\n" + ControlReport::text(JSONValue(summary))};
}

// ---- The tools that only look ----------------------------------------------------

ControlServer::Reply ControlServer::getStatus() const {
    const std::vector<Place> places = services_.places();
    JSONValue::Array on;
    JSONValue::Array off;
    for (const Block& block : services_.blocks()) {
        if (block.isEnabled) {
            on.emplace_back(ControlReport::removing(
                ControlReport::summary(block, services_.locks->isBlockLocked(block), places),
                {"site_count", "app_count"}));
        } else {
            off.emplace_back(block.name);
        }
    }
    const DaemonState state = services_.state();
    JSONObject status{
        {"running", true},
        {"blocks_on", std::move(on)},
        {"blocks_off", std::move(off)},
        {"session", state.activeSession
                        ? ControlReport::session(*state.activeSession, services_.locks->lockTime())
                        : JSONValue(nullptr)},
        {"settings_locked", services_.locks->isSettingsLockEngaged()},
        {"websites_blocked", !services_.locks->websitesExposed()},
        {"places", ControlReport::places(places)},
        {"location_allowed", services_.locationAllowed()},
    };
    return Reply{true, ControlReport::text(JSONValue(std::move(status)))};
}

ControlServer::Reply ControlServer::listBlocks() const {
    const std::vector<Place> places = services_.places();
    const DaemonState state = services_.state();
    const std::vector<Block>& stored = services_.blocks();
    JSONValue::Array blocks;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const Block& block = stored[i];
        const bool inSession = state.activeSession && state.activeSession->blockID == block.id;
        JSONValue shown =
            ControlReport::block(block, services_.locks->isBlockLocked(block), inSession, places);
        // Measured as the reply's line carries the text, escaped again.
        bytes += jsonStringSize(ControlReport::text(shown), JsonWriteOptions{.escapeSlashes = false});
        // However many blocks there are, the reply stays within its line;
        // the rest are counted, and get_status names them.
        if (bytes > listBudget && !blocks.empty()) {
            blocks.push_back(JSONValue::object({
                {"blocks_not_shown", static_cast<std::int64_t>(stored.size() - i)},
                {"note", "The list was too long to show whole. get_status names every block, and the Halven "
                         "Moor app shows them all."},
            }));
            break;
        }
        blocks.push_back(std::move(shown));
    }
    return Reply{true, ControlReport::text(JSONValue(std::move(blocks)))};
}

ControlServer::Reply ControlServer::listSessions() const {
    const DaemonState state = services_.state();
    const std::vector<SessionRecord> history = services_.history();
    JSONValue::Array recent;
    for (auto record = history.rbegin(); record != history.rend() && recent.size() < 10; ++record) {
        recent.push_back(ControlReport::record(*record));
    }
    JSONObject sessions{
        {"running", state.activeSession
                        ? ControlReport::session(*state.activeSession, services_.locks->lockTime())
                        : JSONValue(nullptr)},
        {"recent", std::move(recent)},
        {"tiers", JSONValue::Array{"gentle", "firm"}},
    };
    return Reply{true, ControlReport::text(JSONValue(std::move(sessions)))};
}

ControlServer::Reply ControlServer::listInstalledApps(const ControlRequest::ListInstalledApps& request) {
    refreshInstalledApps(true);
    const std::string query = request.query ? lowercased(*request.query) : std::string();
    JSONValue::Array apps;
    for (const AppChoice& app : installed_) {
        if (!rules_.canBlock(app.bundleID)) {
            continue;
        }
        if (request.query && lowercased(app.displayName).find(query) == std::string::npos &&
            lowercased(app.bundleID).find(query) == std::string::npos) {
            continue;
        }
        JSONObject listed{{"bundle_id", app.bundleID}, {"name", app.displayName}};
        if (!app.recognised) {
            // Listed all the same, so that a client asked for it learns why it can't add it.
            listed.set("note", std::string(ControlRefusal::unrecognisedNote));
        }
        apps.emplace_back(std::move(listed));
    }
    return Reply{true, ControlReport::text(JSONValue(std::move(apps)))};
}

// ---- The tools that change blocks -------------------------------------------------

ControlServer::Reply ControlServer::turnOnBlock(const ControlRequest::TurnOnBlock& request) {
    const Block found = findBlock(request.block);
    if (found.isEnabled) {
        return statusText(quoted(found.name) + " is already on.", found);
    }
    Block on = found;
    on.isEnabled = true;
    apply(found, on);
    return statusText("Switched " + quoted(found.name) + " on.", on);
}

ControlServer::Reply ControlServer::setLock(const ControlRequest::SetLock& request) {
    const Block found = findBlock(request.block);
    Block locked = found;
    locked.lock = blockLock(request.lock);
    if (request.turnOn) {
        locked.isEnabled = true;
    }
    if (locked == found) {
        return statusText(quoted(found.name) + " already has that lock.", found);
    }
    apply(found, locked);
    return statusText(locked.isEnabled ? "Locked " + quoted(found.name) + "."
                                       : "Set the lock on " + quoted(found.name) +
                                             ". It starts when the block is switched on.",
                      locked);
}

ControlMerge ControlServer::mergeAdditions(const ControlAdditions& add, Block block) {
    ControlRules::Sites sites = ControlRules::sites(add.sites);
    ControlRules::Apps apps = resolveApps(add.apps);
    std::vector<ControlRejected> rejected = std::move(sites.rejected);
    rejected.insert(rejected.end(), apps.rejected.begin(), apps.rejected.end());
    return ControlRules::merge(sites.rules, apps.rules, add.safeSearch, add.adultSites, std::move(rejected),
                               std::move(block));
}

ControlServer::Reply ControlServer::changesReply(const std::string& sentence, const ControlMerge& merge,
                                                 bool fullBlock) const {
    const Block stored = services_.block(merge.block.id).value_or(merge.block);
    const bool locked = services_.locks->isBlockLocked(stored);
    JSONObject report = ControlReport::changes(merge);
    report.set("block", fullBlock ? ControlReport::block(stored, locked, false, services_.places())
                                  : JSONValue(ControlReport::summary(stored, locked, services_.places())));
    return Reply{true, sentence + "\n" + ControlReport::text(JSONValue(std::move(report)))};
}

ControlServer::Reply ControlServer::addToBlock(const ControlRequest::AddToBlock& request) {
    const Block found = findBlock(request.block);
    const ControlMerge merge = mergeAdditions(request.add, found);
    if (!merge.changed()) {
        if (!merge.rejected.empty()) {
            throw ControlRefusal("Nothing was added to " + quoted(found.name) + ". " + rejectedLines(merge));
        }
        return changesReply("All of that is already in " + quoted(found.name) + ".", merge, false);
    }
    apply(found, merge.block);
    std::string sentence = "Added " + std::to_string(merge.added.size()) + " to " + quoted(found.name);
    sentence +=
        merge.rejected.empty() ? "." : "; " + std::to_string(merge.rejected.size()) + " couldn't be added.";
    return changesReply(sentence, merge, false);
}

ControlServer::Reply ControlServer::createBlock(const ControlRequest::CreateBlock& request) {
    for (const Block& block : services_.blocks()) {
        if (sameIgnoringCase(block.name, request.name)) {
            throw ControlRefusal("A block called " + quoted(request.name) +
                                 " already exists. Use add_to_block.");
        }
    }
    Block block;
    block.id = Uuid::random();
    block.name = request.name;
    block.icon = "block-default";
    block.challenge = ChallengeSpec::standard();
    block.isEnabled = request.on;
    ControlMerge merge = mergeAdditions(request.add, std::move(block));
    if (!merge.changed()) {
        throw ControlRefusal("Nothing could be added, so no block was made. " + rejectedLines(merge));
    }
    if (request.lock) {
        merge.block.lock = blockLock(*request.lock);
    }
    apply(std::nullopt, merge.block);
    const std::string sentence = "Made " + quoted(request.name) +
                                 (request.on ? ", switched on" : ", switched off") +
                                 (merge.block.lock.kind() == BlockLock::Kind::none ? "." : ", locked.");
    return changesReply(sentence, merge, true);
}

// ---- Starting a session -------------------------------------------------------------

void ControlServer::startSession(const ControlRequest::StartSession& request, Done done) {
    const Block block = findBlock(request.block);
    if (services_.state().activeSession) {
        throw ControlRefusal::sessionRunning();
    }
    if (auto refusal = ControlRules::checkSession(block, request.minutes, request.tier)) {
        throw *refusal;
    }
    const std::string zone = ControlTime::currentTimeZone();
    if (auto hit = ControlRules::scheduleInTheWay(services_.schedules(), block, request.tier, request.minutes,
                                                  services_.locks->lockTime(), Calendar::current())) {
        const auto owner = services_.block(hit->schedule.blockID);
        throw ControlRefusal::scheduleDue(owner ? owner->name : "another block",
                                          ControlReport::time(hit->at, zone));
    }
    const StartSessionRequest start{block, request.tier, static_cast<double>(request.minutes) * 60};
    const QPointer<ControlServer> self(this);
    const std::string name = block.name;
    const Tier tier = request.tier;
    services_.startSession(
        start, this,
        [self, done, name, tier, zone](const std::optional<Session>& session, std::exception_ptr error) {
            if (!self) {
                return;
            }
            if (!session) {
                try {
                    std::rethrow_exception(error);
                } catch (const SessionError& refused) {
                    using Kind = SessionError::Kind;
                    if (refused.kind() == Kind::alreadyActive) {
                        done(Reply::refused(ControlRefusal::sessionRunning()));
                    } else if (refused.kind() == Kind::invalidDuration && refused.durationError() &&
                               !std::holds_alternative<DurationValidationError::GuardRequired>(
                                   refused.durationError()->value)) {
                        done(Reply::refused(ControlRefusal::sessionLength()));
                    } else if (refused.kind() == Kind::filterUnavailable) {
                        done(Reply{false,
                                   "Browser blocking isn't running. Reopen Halven Moor, then try again."});
                    } else {
                        done(Reply{false, tryInApp});
                    }
                } catch (...) {
                    done(Reply{false, wentWrong});
                }
                return;
            }
            const std::string sentence = "Started a " + std::string(rawValue(tier)) + " session with " +
                                         quoted(name) + " until " +
                                         ControlReport::time(session->endsAt, zone) + ".";
            // The app shows the session before the chat hears of it.
            self->services_.refreshState(self, [done, sentence] { done(Reply{true, sentence}); });
        });
}

} // namespace halvenmoor
