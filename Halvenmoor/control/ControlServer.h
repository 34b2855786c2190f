#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "Halvenmoor/control/ControlServices.h"
#include "HalvenmoorCore/control/ControlChannel.h"
#include "HalvenmoorCore/control/ControlListener.h"
#include "HalvenmoorCore/control/ControlLock.h"
#include "HalvenmoorCore/control/ControlMerge.h"
#include "HalvenmoorCore/control/ControlRequest.h"
#include "HalvenmoorCore/control/ControlRules.h"

namespace halvenmoor {

// The app's end of the AI connector. It listens on the control socket,
// reads each tool call on the connection's thread, runs it on the main
// thread against the app's stores and the daemon, and writes the reply from
// a worker thread, so the main thread never waits on a client. Everything a
// chat would save passes the add-and-tighten rules first.
class ControlServer : public QObject {
    Q_OBJECT

  public:
    using Reply = ControlChannel::Reply;
    using Done = std::function<void(Reply)>;

    // Listens on `path` when it can; when it can't, one line goes to the
    // log and the app runs on without the connector.
    ControlServer(ControlServices services, std::string path, QObject* parent = nullptr);
    // Stops listening first: no request reaches a server being destroyed.
    ~ControlServer() override;

    bool isListening() const { return listener_ && listener_->isListening(); }

    // Main thread. Runs one parsed call (or answers its refusal); `done` gets
    // the reply, at once or, for a session start, once the daemon answered.
    void handle(const ControlRequest::Parsed& parsed, Done done);
    // The reply as it can be sent: one too long for the socket's line is
    // replaced by a sentence that says what happened.
    static Reply fitted(Reply reply);
    // Runs one request; throws ControlRefusal for what a chat may not do.
    void execute(const ControlRequest& request, Done done);

    // The block a chat means: by identifier, else by exact name, else by
    // name ignoring case; throws when none or several match.
    Block findBlock(const std::string& ref) const;
    // The only way a chat saves a block: `before` as read (nothing for a new
    // block) must still be what is stored, and the rules must allow `after`
    // at the moment it is saved.
    void apply(const std::optional<Block>& before, const Block& after);
    BlockLock blockLock(const ControlLock& lock) const;
    // Rescans the installed apps unless the last scan is recent: 2 s when
    // forced, 120 s otherwise. True when it rescanned.
    bool refreshInstalledApps(bool force);
    const std::vector<AppChoice>& installedApps() const { return installed_; }
    ControlRules::Apps resolveApps(const std::vector<std::string>& texts);
    static std::string rejectedLines(const ControlMerge& merge);
    Reply statusText(const std::string& sentence, const Block& block) const;

  private:
    // The bytes of the reply's line list_blocks fills before it counts the
    // blocks it leaves out: well within the line.
    static constexpr std::size_t listBudget = 640 * 1024;

    Reply getStatus() const;
    Reply listBlocks() const;
    Reply listSessions() const;
    Reply listInstalledApps(const ControlRequest::ListInstalledApps& request);
    Reply turnOnBlock(const ControlRequest::TurnOnBlock& request);
    Reply setLock(const ControlRequest::SetLock& request);
    Reply addToBlock(const ControlRequest::AddToBlock& request);
    Reply createBlock(const ControlRequest::CreateBlock& request);
    void startSession(const ControlRequest::StartSession& request, Done done);
    // The sentence, a line feed and the merge's report around the stored block.
    Reply changesReply(const std::string& sentence, const ControlMerge& merge, bool fullBlock) const;
    ControlMerge mergeAdditions(const ControlAdditions& add, Block block);

    ControlServices services_;
    ControlRules rules_;
    std::vector<AppChoice> installed_;
    std::optional<Clock::Monotonic> scannedAt_;
    std::unique_ptr<ControlListener> listener_;
};

} // namespace halvenmoor
