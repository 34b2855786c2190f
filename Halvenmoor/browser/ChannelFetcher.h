#pragma once

// Fetches the address of a channel look-up: a plain GET that keeps and sends
// no cookies, uses no cache and gives up after 6 seconds, so a look-up
// leaves nothing behind.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QNetworkAccessManager>
#include <QObject>

namespace halvenmoor {

class ChannelFetcher {
  public:
    // The body of an answer with status 200; none for any other status, an
    // error or a time-out.
    using Done = std::function<void(std::optional<std::string> body)>;

    virtual ~ChannelFetcher() = default;
    // Starts the fetch; `done` runs once, later, on the calling thread,
    // unless the fetcher is destroyed first.
    virtual void get(const std::string& address, Done done) = 0;
};

class NetworkChannelFetcher final : public QObject, public ChannelFetcher {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds defaultTimeout{6000};

    explicit NetworkChannelFetcher(std::chrono::milliseconds timeout = defaultTimeout,
                                   QObject* parent = nullptr);

    void get(const std::string& address, Done done) override;

  private:
    QNetworkAccessManager network_;
    std::chrono::milliseconds timeout_;
};

} // namespace halvenmoor
