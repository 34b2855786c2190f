/*
 * Turns the bytes of an update feed into at most one newer release, and settles which addresses
 * may be fetched and for how long. FeedReading gathers the body while the reply runs, and take()
 * finds it again among the reply's children, so the reply itself carries the state between the
 * two. The bytes then go through parseAppcast(), which drops incomplete items, and newestUpdate(),
 * which ranks the rest with compareVersions(). Failures come back as an empty optional, kept apart
 * from a valid feed without items.
 */
#include "platform/update/UpdateFeed.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <QNetworkReply>
#include <QUrl>
#include <QXmlStreamReader>

#include "HalvenmoorCore/support/Saturating.h"
#include "platform/update/UpdateArchive.h"

namespace halvenmoor {

namespace {

// Matched as the namespace's text, so a feed may bind it to whatever prefix it likes.
constexpr auto sparkle = "http://www.andymatuschak.org/xml-namespaces/sparkle";

// Splits at the dots and demands that each part be digits to its end: "1.10" gives {1, 10}, while
// "", "1.", "1..2", "1.2b" and a part too big for 64 bits give none.
std::optional<std::vector<std::uint64_t>> numbers(const std::string& text) {
    std::vector<std::uint64_t> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part(text.data() + start,
                                    (dot == std::string::npos ? text.size() : dot) - start);
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
            return std::nullopt;
        }
        parts.push_back(value);
        if (dot == std::string::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

} // namespace

// As the reply's child, this object goes when the reply does, so the reference it holds can't
// outlive its target.
FeedReading::FeedReading(QNetworkReply& reply) : QObject(&reply), reply_(reply) {
    // What the network layer buffers before it waits for the reader.
    reply.setReadBufferSize(qint64{64} << 10);
    connect(&reply, &QNetworkReply::readyRead, this, &FeedReading::readArrived);
}

void FeedReading::readArrived() {
    // bytes_ was emptied when the limit was passed; reading on would start gathering the tail as
    // if it were a feed.
    if (tooLong_) {
        return;
    }
    // One byte past the limit tells a feed of exactly feedLimit bytes from a longer one.
    bytes_ += reply_.read(feedLimit + 1 - bytes_.size());
    if (bytes_.size() > feedLimit) {
        // Set before abort(), which can emit finished() before it returns: a slot that asks
        // tooLong() there must already see the answer.
        tooLong_ = true;
        bytes_ = QByteArray();
        reply_.abort();
    }
}

std::optional<QByteArray> FeedReading::take(QNetworkReply& reply) {
    auto* reading = reply.findChild<FeedReading*>(QString(), Qt::FindDirectChildrenOnly);
    if (reading == nullptr) {
        return std::nullopt;
    }
    // The last bytes may still sit in the reply's buffer. Draining them can itself pass the limit,
    // hence the check of tooLong_ only afterwards.
    reading->readArrived();
    if (reading->tooLong_) {
        return std::nullopt;
    }
    // The bytes are moved out, so a feed can be taken only once.
    return std::move(reading->bytes_);
}

bool FeedReading::tooLong(QNetworkReply& reply) {
    const auto* reading = reply.findChild<FeedReading*>(QString(), Qt::FindDirectChildrenOnly);
    return reading != nullptr && reading->tooLong_;
}

std::chrono::milliseconds TransferDeadlines::forLength(std::uint64_t length) const {
    const std::uint64_t speed = std::max<std::uint64_t>(slowestBytesPerSecond, 1);
    // Rounded up, so a part of a second counts whole. With the defaults 1 MiB takes 32 s, which
    // with 60 s of reach makes 92,000 ms; one byte more makes 93,000 ms.
    const std::uint64_t seconds = length / speed + (length % speed != 0 ? 1 : 0);
    const std::int64_t total =
        saturatingAdd(reach.count(), saturatingMul(static_cast<std::int64_t>(std::min<std::uint64_t>(
                                                       seconds, std::numeric_limits<std::int64_t>::max())),
                                                   1000));
    // No longer than a timer can wait: some 24 days, past any real transfer.
    return std::chrono::milliseconds(std::clamp<std::int64_t>(total, 0, std::numeric_limits<int>::max()));
}

std::optional<int> compareVersions(const std::string& a, const std::string& b) {
    auto left = numbers(a);
    auto right = numbers(b);
    if (!left || !right) {
        return std::nullopt;
    }
    const std::size_t size = std::max(left->size(), right->size());
    // Padding with zeros makes "1.2" equal "1.2.0"; unpadded, the shorter list would compare as
    // less. The lists then compare number by number, so {1, 10} comes after {1, 9}.
    left->resize(size, 0);
    right->resize(size, 0);
    return *left < *right ? -1 : (*left == *right ? 0 : 1);
}

std::optional<std::vector<UpdateItem>> parseAppcast(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    std::vector<UpdateItem> items;
    bool rss = false;
    std::optional<UpdateItem> item;
    std::size_t seen = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const bool ours = reader.namespaceUri() == QLatin1String(sparkle);
            if (name == QLatin1String("rss") && reader.namespaceUri().isEmpty()) {
                rss = true;
            } else if (name == QLatin1String("item") && !ours) {
                // Counts items that are later dropped too, so the 1001st refuses the feed however
                // few were usable.
                if (++seen > maxFeedItems) {
                    return std::nullopt;
                }
                item = UpdateItem{};
            } else if (item && name == QLatin1String("enclosure")) {
                const auto attributes = reader.attributes();
                // Address, length and signature are replaced together, so a second enclosure in an
                // item never mixes with the first.
                item->url = attributes.value(QLatin1String("url")).toString().toStdString();
                bool ok = false;
                item->length = attributes.value(QLatin1String("length")).toULongLong(&ok);
                if (!ok) {
                    item->length = 0;
                }
                item->signature = attributes.value(QLatin1String(sparkle), QLatin1String("edSignature"))
                                      .toString()
                                      .toStdString();
                // An absent attribute must not wipe a version already read from a child element.
                // When both are given, the later in the document wins.
                if (const auto v = attributes.value(QLatin1String(sparkle), QLatin1String("version"));
                    !v.isEmpty()) {
                    item->version = v.toString().toStdString();
                }
                if (const auto v =
                        attributes.value(QLatin1String(sparkle), QLatin1String("shortVersionString"));
                    !v.isEmpty()) {
                    item->shortVersion = v.toString().toStdString();
                }
            } else if (item && ours && name == QLatin1String("version")) {
                // readElementText() raises a reader error on a nested element, so markup inside a
                // version or a description that isn't escaped makes the whole feed unreadable.
                item->version = reader.readElementText().trimmed().toStdString();
            } else if (item && ours && name == QLatin1String("shortVersionString")) {
                item->shortVersion = reader.readElementText().trimmed().toStdString();
            } else if (item && !ours && name == QLatin1String("description")) {
                item->notes = reader.readElementText().trimmed().toStdString();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && item) {
            if (item->shortVersion.empty()) {
                item->shortVersion = item->version;
            }
            // A length that was missing or no number is 0 by now and fails here.
            if (!item->version.empty() && !item->url.empty() && item->length > 0 &&
                item->length <= updateArchiveCeiling() && !item->signature.empty()) {
                items.push_back(std::move(*item));
            }
            item.reset();
        }
    }
    // A feed cut off midway is a reader error too, so the items gathered before the break are not
    // used.
    if (reader.hasError() || !rss) {
        return std::nullopt;
    }
    return items;
}

std::optional<UpdateItem> newestUpdate(const std::vector<UpdateItem>& items, const std::string& current) {
    std::optional<UpdateItem> newest;
    for (const UpdateItem& item : items) {
        const auto newer = compareVersions(item.version, current);
        // Skips versions that aren't dotted numbers; if `current` isn't one, nothing counts as
        // newer.
        if (!newer || *newer <= 0) {
            continue;
        }
        // Strictly greater, so of two items with equal versions the first in the feed stays.
        if (!newest || compareVersions(item.version, newest->version).value_or(0) > 0) {
            newest = item;
        }
    }
    return newest;
}

bool acceptableAddress(const std::string& url, bool loopbackAllowed) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()) {
        return false;
    }
    if (address.scheme() == QLatin1String("https")) {
        return true;
    }
    const QString host = address.host();
    const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
                          host == QLatin1String("localhost");
    return loopbackAllowed && loopback && address.scheme() == QLatin1String("http");
}

bool loopbackSwitchOn() {
    const char* value = std::getenv("HALVENMOOR_UPDATE_LOOPBACK");
    // Other values, such as "true" or an empty one, leave the switch off.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace halvenmoor
