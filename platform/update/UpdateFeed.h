#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>

class QNetworkReply;

namespace halvenmoor {

// A feed is a few kilobytes; anything much larger is not one.
inline constexpr qint64 feedLimit = qint64{1} << 20;

// Takes a feed's bytes out of its reply as they arrive, so that the reply
// buffers only a small window and no more than feedLimit bytes of a feed
// are ever held: past the limit the reply is aborted. Made as a child of the
// reply before it has read anything.
class FeedReading : public QObject {
    Q_OBJECT

  public:
    explicit FeedReading(QNetworkReply& reply);

    // The whole feed once its reply has finished; none when it was longer
    // than feedLimit or no FeedReading watched the reply.
    static std::optional<QByteArray> take(QNetworkReply& reply);
    // Whether the reply was aborted for being longer than feedLimit.
    static bool tooLong(QNetworkReply& reply);

  private:
    void readArrived();

    QNetworkReply& reply_;
    QByteArray bytes_;
    bool tooLong_ = false;
};

// How long a transfer may take. One on which nothing arrives for `stall` is
// given up. That alone lets an answer that trickles in (a byte every few
// seconds) hold a check open for good, so each transfer also has a deadline
// in all: time to reach the server, and then its length at the slowest pace
// of a line that still works.
struct TransferDeadlines {
    std::chrono::milliseconds stall = std::chrono::seconds(30);
    // Name lookup, connection and TLS handshake over a slow line far away,
    // for the first address and each of the redirects a request may follow.
    std::chrono::milliseconds reach = std::chrono::seconds(60);
    // 32 KiB/s (about 256 kbit/s): a weak mobile signal or a crowded line.
    // A whole feed of feedLimit takes 32 s at it, an archive of 60 MB half
    // an hour; slower than that, a download would not end in a sitting.
    std::uint64_t slowestBytesPerSecond = std::uint64_t{32} << 10;

    // The deadline of a transfer of `length` bytes.
    std::chrono::milliseconds forLength(std::uint64_t length) const;
};

// One release of an update feed: an item of the widely used RSS appcast
// form, with the Ed25519 signature and length of its archive.
struct UpdateItem {
    std::string version;      // sparkle:version, compared as dotted numbers
    std::string shortVersion; // sparkle:shortVersionString, shown; the version when absent
    std::string url;          // the enclosure's address
    std::uint64_t length = 0; // the enclosure's length in bytes
    std::string signature;    // sparkle:edSignature, base64
    std::string notes;        // the item's description, as plain text

    bool operator==(const UpdateItem&) const = default;
};

// The most items a feed may hold; one with more is not read at all.
inline constexpr std::size_t maxFeedItems = 1000;

// The items of an appcast. An item that lacks a version, an address, a
// length or a signature is left out (never offered unsigned), and so is one
// whose length is above `updateArchiveCeiling()`; none when the text isn't
// an RSS document at all, or holds more than `maxFeedItems` items.
std::optional<std::vector<UpdateItem>> parseAppcast(const QByteArray& xml);

// Compares dotted numbers ("1.10" after "1.9"; "1.2" equals "1.2.0"): below
// zero, zero or above zero. None when either isn't dotted numbers.
std::optional<int> compareVersions(const std::string& a, const std::string& b);

// The newest item newer than `current`, if any.
std::optional<UpdateItem> newestUpdate(const std::vector<UpdateItem>& items, const std::string& current);

// Whether an address may be fetched: https, or plain http to the loopback
// interface when `loopbackAllowed` (the tests' switch).
bool acceptableAddress(const std::string& url, bool loopbackAllowed);

// The tests' switch: HALVENMOOR_UPDATE_LOOPBACK=1 in the environment lets
// the updater take its feed and archives over plain http from the loopback
// interface. Their signatures are checked all the same.
bool loopbackSwitchOn();

} // namespace halvenmoor
