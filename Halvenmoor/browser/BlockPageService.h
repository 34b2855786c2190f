#pragma once

// The app's block page: the loopback server with the app's content and
// logo, and the "blockPageServed" notice on the main thread each time the
// page is served. The browser blocker builds blocked tabs' addresses from
// its base address; onboarding's try-it step watches the notice.

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QSettings>

#include "platform/BlockPageServer.h"

namespace halvenmoor {

class BlockPageService : public QObject {
    Q_OBJECT

  public:
    // Not listening yet; `defaults` holds the onboarding reason and goals.
    BlockPageService(const QSettings& defaults, BlockPageServer::Options options, QObject* parent = nullptr);
    ~BlockPageService() override;

    // Starts listening from the first port; the server moves on by itself.
    // A second call does nothing. Logs and stays down when the server's
    // thread can't be made.
    void start();

    // Any thread.
    std::optional<int> port() const { return server_->port(); }
    std::optional<std::string> baseURL() const { return server_->baseURL(); }

    // The logo as PNG in base64, drawn once per process; empty when the
    // artwork is missing. Main thread (it draws).
    static const std::string& logo();

  signals:
    // The page was served once more (never for a 400 or 404).
    void blockPageServed();

  private:
    std::unique_ptr<BlockPageServer> server_;
};

} // namespace halvenmoor
