/*
 * Tests the steps that come before an installation: reading the feed under a size limit, parsing
 * it and picking the newest item, verifying and unpacking an archive, and swapping trees. Feeds
 * come from a loopback server or from text in the tests, and archives from makeArchive, signed
 * with throwaway keys. Many tests walk a table of cases that lie just inside and just outside a
 * limit. For the functions that return an optional refusal, std::nullopt means success, so
 * EXPECT_TRUE on their result expects a refusal.
 */
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/Base64.h"
#include "platform/update/UpdateArchive.h"
#include "platform/update/UpdateFeed.h"
#include "tests/platform/update/UpdateFixtures.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;
using testing::Entry;
using testing::makeArchive;
using testing::Signer;
using testing::TempFolder;

// Looks up one line of /proc/self/status, such as "VmHWM:   1234 kB". The colon in the prefix
// keeps a longer field name from matching; stol skips the blanks and stops before the unit. Gives
// -1 when the field isn't there.
long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// The feed at `url`, read as the updater reads it; none when refused.
std::optional<QByteArray> fetchFeed(const std::string& url) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QString::fromStdString(url))));
    // Attached before the event loop runs again, so it sees the reply from its first bytes. The
    // pointer isn't kept, since take() asks only for the reply.
    new FeedReading(*reply);
    // qWaitFor runs the event loop the transfer needs. ASSERT_TRUE can't be used here, as it
    // returns without a value and this function has one to give.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 30000));
    // Taken before the reply is deleted, because take() reads through it.
    auto feed = FeedReading::take(*reply);
    delete reply;
    return feed;
}

// The reader takes a feed out of the network as it comes and stops at
// 1 MiB: a 100 MB feed never costs more than a few MB to refuse.
TEST(UpdateFeedTest, AFeedIsReadUpToItsLimitAndNoFurther) {
    // Feeds of spaces, made as they are sent: this process never holds them.
    testing::LoopbackServer server;
    const std::string url = server.url("/appcast.xml");
    const auto limit = static_cast<std::size_t>(feedLimit);
    // The limit is inclusive: a feed of exactly feedLimit bytes is read whole, and one byte more
    // is refused.
    server.serve("/appcast.xml", {.filler = limit});
    const auto feed = fetchFeed(url);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->size(), feedLimit);
    server.serve("/appcast.xml", {.filler = limit + 1});
    EXPECT_FALSE(fetchFeed(url));
    // Resets the peak (VmHWM) to what is held now.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Measured after the smaller feeds, so what the first transfers set up for good is already in
    // the figure.
    const long before = statusKilobytes("VmHWM");
    server.serve("/appcast.xml", {.filler = std::size_t{100} << 20});
    EXPECT_FALSE(fetchFeed(url));
    // 16 * 1024 kB is 16 MiB; holding the whole 100 MiB feed would raise the peak well past that.
    EXPECT_LT(statusKilobytes("VmHWM") - before, 16 * 1024) << "kB more at the peak";
}

// A transfer's deadline: a minute to reach the server, then its length at
// 32 KiB/s, rounded up to a whole second; never more than a timer can wait.
TEST(UpdateFeedTest, ATransferMayTakeItsLengthAtASlowLineAndAMinuteMore) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    // The defaults: 60 seconds to reach the server and 32 KiB a second. So 1 byte takes a begun
    // second, 61 in all, 32769 bytes take two, and 256 MiB take 8192. The 64 GiB case comes to
    // 2097212000 ms, just under the largest int of 2147483647, and is still exact; the largest
    // length is held at that int and must not overflow on the way.
    const TransferDeadlines slow;
    const struct {
        std::uint64_t length;
        milliseconds deadline;
    } cases[] = {
        {0, seconds(60)},
        {1, seconds(61)},
        {32 << 10, seconds(61)},
        {(32 << 10) + 1, seconds(62)},
        {static_cast<std::uint64_t>(feedLimit), seconds(60 + 32)},
        {std::uint64_t{256} << 20, seconds(60 + 8192)},
        {std::uint64_t{64} << 30, seconds(60 + 2097152)},
        {std::numeric_limits<std::uint64_t>::max(), milliseconds(std::numeric_limits<int>::max())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(slow.forLength(c.length), c.deadline) << c.length;
    }
    const TransferDeadlines fast{.reach = milliseconds(500), .slowestBytesPerSecond = 0};
    // 500 ms to connect and 3 bytes at 1 byte a second make 3500 ms; taken literally, a speed of 0
    // would divide by zero.
    EXPECT_EQ(fast.forLength(3), milliseconds(3500)) << "a speed of none counts as a byte a second";
}

TEST(UpdateFeedTest, ComparesVersionsAsDottedNumbers) {
    // The order is 1 when a is newer, -1 when it is older and 0 when they are equal; a missing
    // part counts as 0, so 1.2 equals 1.2.0. Parts compare as numbers, which puts 1.10 after 1.9.
    // An empty part or a letter leaves no order at all, not a guess.
    const struct {
        const char* a;
        const char* b;
        std::optional<int> order;
    } cases[] = {
        {"1.10", "1.9", 1},         {"1.2", "1.2.0", 0},     {"0.1.0", "0.2", -1},        {"2", "10", -1},
        {"1.a", "1", std::nullopt}, {"", "1", std::nullopt}, {"1..2", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
    }
}

TEST(UpdateFeedTest, ReadsSignedItemsAndLeavesOutUnsignedOnes) {
    // The first item gives its version as an element, the others as an attribute of the enclosure;
    // both forms have to be read. The 3.0 item has no signature.
    const QByteArray feed = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
 <channel>
  <item><title>2.0</title><sparkle:version>2.0</sparkle:version>
   <sparkle:shortVersionString>2.0 beta</sparkle:shortVersionString>
   <description>Faster &amp; smaller.</description>
   <enclosure url="https://example.org/2.0.tar.gz" length="1234" type="application/octet-stream"
     sparkle:edSignature="c2ln"/></item>
  <item><enclosure url="https://example.org/3.0.tar.gz" length="10" sparkle:version="3.0"/></item>
  <item><enclosure url="https://example.org/1.5.tar.gz" length="10" sparkle:version="1.5"
     sparkle:edSignature="c2ln"/></item>
 </channel>
</rss>)";
    const auto items = parseAppcast(feed);
    ASSERT_TRUE(items);
    // The unsigned 3.0 is dropped while parsing, so newestUpdate below can't offer it although it
    // is the highest number.
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0], (UpdateItem{"2.0", "2.0 beta", "https://example.org/2.0.tar.gz", 1234, "c2ln",
                                       "Faster & smaller."}));
    // Without a shortVersionString, the version itself is shown.
    EXPECT_EQ((*items)[1].shortVersion, "1.5");
    EXPECT_EQ(newestUpdate(*items, "1.0")->version, "2.0");
    EXPECT_EQ(newestUpdate(*items, "1.7")->version, "2.0");
    // Only a version above the installed one is an update; the same one is not.
    EXPECT_FALSE(newestUpdate(*items, "2.0"));
    // No value at all, as opposed to an empty list: the first is not a feed, the second breaks off
    // in the middle.
    EXPECT_FALSE(parseAppcast("<html/>"));
    EXPECT_FALSE(parseAppcast("<rss><channel><item>"));
}

// An enclosure longer than any update may be is never offered, and a feed
// of more items than any release history holds is not read at all.
TEST(UpdateFeedTest, ItemsBeyondTheCeilingAndFeedsOfTooManyItemsAreLeftOut) {
    const std::string url = "https://example.org/2.0.tar.gz";
    // One byte over the ceiling is left out and the ceiling itself is kept. The last length is the
    // largest 64-bit number, which must not wrap round to a small one that would pass.
    const auto items = parseAppcast(QByteArray::fromStdString(
        testing::appcast({testing::appcastItem("2.0", url, updateArchiveCeiling() + 1, "c2ln"),
                          testing::appcastItem("1.5", url, updateArchiveCeiling(), "c2ln"),
                          testing::appcastItem("1.4", url, 18446744073709551615u, "c2ln")})));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().version, "1.5");
    EXPECT_EQ(updateArchiveCeiling(), std::uint64_t{256} << 20) << "the build's default";

    // Too many items refuse the whole feed; it is not cut down to the first maxFeedItems.
    for (const std::size_t count : {maxFeedItems, maxFeedItems + 1}) {
        std::vector<std::string> many(count, testing::appcastItem("1.1", url, 10, "c2ln"));
        const auto read = parseAppcast(QByteArray::fromStdString(testing::appcast(many)));
        EXPECT_EQ(read.has_value(), count <= maxFeedItems) << count;
    }
}

// The second argument lets plain http through, but only to a loopback address; other schemes stay
// refused with it, even towards 127.0.0.1.
TEST(UpdateFeedTest, AcceptsHttpsAndLoopbackHttpOnlyWhenTheTestsAllowIt) {
    EXPECT_TRUE(acceptableAddress("https://example.org/feed.xml", false));
    EXPECT_FALSE(acceptableAddress("http://example.org/feed.xml", true));
    EXPECT_FALSE(acceptableAddress("http://127.0.0.1:8080/feed.xml", false));
    EXPECT_TRUE(acceptableAddress("http://127.0.0.1:8080/feed.xml", true));
    EXPECT_FALSE(acceptableAddress("file:///etc/passwd", true));
    EXPECT_FALSE(acceptableAddress("ftp://127.0.0.1/x", true));
}

TEST(UpdateArchiveTest, OnlyTheSignedBytesOfTheFeedsLengthPass) {
    TempFolder folder;
    const Signer signer;
    const std::string bytes = "the release archive";
    const fs::path archive = folder.write("release.tar.gz", bytes);
    const std::string signature = signer.sign(bytes);
    EXPECT_EQ(verifyArchive(archive, bytes.size(), signature, signer.publicKey()), std::nullopt);

    // From here each call changes one thing from the passing call above, so each refusal has a
    // single cause.
    EXPECT_TRUE(verifyArchive(archive, bytes.size() + 1, signature, signer.publicKey()));
    EXPECT_TRUE(verifyArchive(archive, bytes.size(), "", signer.publicKey()));
    EXPECT_TRUE(verifyArchive(archive, bytes.size(), signature, Signer().publicKey()));
    EXPECT_TRUE(verifyArchive(archive, 0, signature, signer.publicKey()));
    EXPECT_TRUE(verifyArchive(archive, updateArchiveCeiling() + 1, signature, signer.publicKey()));
    EXPECT_TRUE(verifyArchive(folder / "missing", bytes.size(), signature, signer.publicKey()));
    std::string changed = bytes;
    // The length stays the same and the file is rewritten in place, so `archive` now names bytes
    // the signature doesn't fit.
    changed[3] ^= 1;
    folder.write("release.tar.gz", changed);
    EXPECT_TRUE(verifyArchive(archive, bytes.size(), signature, signer.publicKey()));

    EXPECT_TRUE(isValidUpdateKey(signer.publicKey()));
    // A key is 32 bytes in base64; one byte fewer or more is refused though the base64 itself is
    // good.
    EXPECT_FALSE(isValidUpdateKey(base64Encode(Bytes(31))));
    EXPECT_FALSE(isValidUpdateKey(base64Encode(Bytes(33))));
    EXPECT_FALSE(isValidUpdateKey("not base64!"));
    EXPECT_FALSE(isValidUpdateKey(""));
}

TEST(UpdateArchiveTest, UnpacksPlainFilesAndRefusesAnythingThatCouldLeaveTheFolder) {
    TempFolder folder;
    // An Entry is a name, its content, a link target and whether it is a folder. The leading "./"
    // of the last name is accepted and doesn't end up elsewhere.
    const auto good = makeArchive(folder / "good.tar.gz",
                                  {{"bin", "", "", true}, {"bin/Halvenmoor", "app"}, {"./Info.json", "{}"}});
    EXPECT_EQ(unpackArchive(good, folder / "new"), std::nullopt);
    EXPECT_EQ(testing::fileContents(folder / "new/bin/Halvenmoor"), "app");
    // The set-user-ID bit must not be set on an unpacked file.
    EXPECT_EQ(fs::status(folder / "new/bin/Halvenmoor").permissions() & fs::perms::set_uid, fs::perms::none);
    EXPECT_TRUE(unpackArchive(good, folder / "new")) << "the folder must be new";

    // Names of thousands of characters are quoted by their start.
    const std::string longName(4450, 'a');
    std::string deepName;
    // Parts of 200 characters stay below the usual limit of 255 for one name, so it is the path as
    // a whole, 4627 characters, that is too long. 23 rounds of 201 characters give 4623, and
    // "file" adds 4.
    while (deepName.size() < 4450) {
        deepName += std::string(200, 'd') + "/";
    }
    deepName += "file";
    // A quoted name is cut after 120 characters and an ellipsis added, which is why 117 of the a's
    // remain after "../" and 116 after "bin/".
    const struct {
        std::vector<Entry> entries;
        std::string refusal;
    } bad[] = {
        {{{"../evil", "x"}}, "an entry leaves the folder: ../evil"},
        {{{"bin/../../evil", "x"}}, "an entry leaves the folder: bin/../../evil"},
        {{{"/tmp/evil", "x"}}, "an entry leaves the folder: /tmp/evil"},
        {{{"bin/link", "", "/etc/passwd"}}, "an entry is not a plain file: bin/link"},
        {{{"bin/Halvenmoor", "app"}, {"bin/Halvenmoor", "again"}}, "can't write bin/Halvenmoor: File exists"},
        {{{"../" + longName, "x"}}, "an entry leaves the folder: ../" + longName.substr(0, 117) + "\u2026"},
        {{{"bin/" + longName, "", "/etc/passwd"}},
         "an entry is not a plain file: bin/" + longName.substr(0, 116) + "\u2026"},
        {{{deepName, "x"}}, "can't write " + deepName.substr(0, 120) + "\u2026: File name too long"},
    };
    int n = 0;
    for (const auto& c : bad) {
        const fs::path destination = folder / ("bad" + std::to_string(n));
        // The number goes up only here, after the destination has used it, so folder and archive
        // of one case share it.
        const auto archive = makeArchive(folder / ("bad" + std::to_string(n++) + ".tar.gz"), c.entries);
        EXPECT_EQ(unpackArchive(archive, destination), c.refusal);
        // In the duplicate case the first file had already been written, so this shows that a
        // refusal clears away what was unpacked before it.
        EXPECT_FALSE(fs::exists(destination)) << c.refusal;
    }
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "evil"));
    EXPECT_TRUE(unpackArchive(folder.write("noise.tar.gz", "not an archive"), folder / "noise"));
}

// A small archive that unpacks to far more than a multiple of its size is
// stopped, whether the size is announced in a header or only in the data,
// or made of countless empty entries; nothing of it stays.
TEST(UpdateArchiveTest, UnpackingStopsOnceItPassesItsBound) {
    TempFolder folder;
    const std::string zeros(32 << 20, '\0');
    const auto bomb = makeArchive(folder / "bomb.tar.gz", {{"bin", "", "", true}, {"bin/blob", zeros}});
    const auto size = fs::file_size(bomb);
    // Checks the premise: 32 MiB of zeros must pack to less than one part in unpackFactor, or the
    // bound would not be reached.
    ASSERT_LT(size * unpackFactor, zeros.size()) << "it packs well";
    EXPECT_EQ(unpackLimit(size), size * unpackFactor);
    const auto refused = unpackArchive(bomb, folder / "bomb");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("unpacks to more than"), std::string::npos) << *refused;
    EXPECT_FALSE(fs::exists(folder / "bomb"));
    // Given room, the same archive unpacks.
    EXPECT_EQ(unpackArchive(bomb, folder / "roomy", zeros.size() + 4096), std::nullopt);
    EXPECT_EQ(fs::file_size(folder / "roomy/bin/blob"), zeros.size());

    std::vector<Entry> empties;
    for (int i = 0; i < 2000; ++i) {
        empties.push_back({"f" + std::to_string(i), ""});
    }
    const auto many = makeArchive(folder / "many.tar.gz", empties);
    // Files without content still count, by the tar header of 512 bytes each: 2000 of them go past
    // room for 1000 and fit into room for 2000.
    EXPECT_TRUE(unpackArchive(many, folder / "many", 512 * 1000));
    EXPECT_FALSE(fs::exists(folder / "many"));
    // The same destination can be used again only because the refusal above removed it; unpacking
    // wants a new folder.
    EXPECT_EQ(unpackArchive(many, folder / "many", 512 * 2000), std::nullopt);

    // The bound itself: a multiple of the archive, never past the ceiling.
    EXPECT_EQ(unpackLimit(1000), 1000 * unpackFactor);
    EXPECT_EQ(unpackLimit(updateArchiveCeiling()), unpackedCeiling());
    // Multiplying this size by the factor would overflow 64 bits, so the ceiling has to hold
    // without a wrapped product.
    EXPECT_EQ(unpackLimit(std::numeric_limits<std::uint64_t>::max()), unpackedCeiling());
}

// swapInTree takes the installed tree, the new one and the place for the old; putBackTree takes
// the installed tree, the old one and the place for the failed. Putting back frees the .old name,
// which the last swap passes again.
TEST(UpdateArchiveTest, SwapsTreesByRenamesAndPutsTheOldOneBack) {
    TempFolder folder;
    folder.write("opt/halvenmoor/version", "1");
    folder.write("opt/halvenmoor.new/version", "2");
    const fs::path installed = folder / "opt/halvenmoor";
    EXPECT_EQ(swapInTree(installed, folder / "opt/halvenmoor.new", folder / "opt/halvenmoor.old"),
              std::nullopt);
    EXPECT_EQ(testing::fileContents(installed / "version"), "2");
    EXPECT_EQ(testing::fileContents(folder / "opt/halvenmoor.old/version"), "1");
    EXPECT_EQ(putBackTree(installed, folder / "opt/halvenmoor.old", folder / "opt/halvenmoor.failed"),
              std::nullopt);
    EXPECT_EQ(testing::fileContents(installed / "version"), "1");

    // No new tree: the installed one stays where it was.
    EXPECT_TRUE(swapInTree(installed, folder / "opt/missing", folder / "opt/halvenmoor.old"));
    EXPECT_EQ(testing::fileContents(installed / "version"), "1");
}

} // namespace
} // namespace halvenmoor
