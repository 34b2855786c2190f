#include "platform/SocketOwner.h"

#include <arpa/inet.h>
#include <bit>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"

namespace halvenmoor {
namespace {

sockaddr_in endpoint(const char* address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &result.sin_addr);
    return result;
}

// The tables as a little-endian machine prints them, with a server on
// 127.0.0.1:47821 (BACD) and clients of several users: the client on port
// 54321 (D431) is user 1001's, the one on 54322 (D432) an IPv6 socket of
// user 1002 that reached the IPv4 address.
constexpr std::string_view tcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode"
    "                                                     \n"
    "   0: 0100007F:BACD 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 31337 1 "
    "00000000eb2526d0 100 0 0 10 0                   \n"
    "   1: 0100007F:BACD 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 31340 1 "
    "0000000003e2e91a 20 4 30 10 -1                   \n"
    "   2: 0100007F:D431 0100007F:BACD 01 00000000:00000000 00:00000000 00000000  1001        0 31339 2 "
    "00000000035dfb68 20 4 30 10 -1                   \n"
    "   3: 0100007F:D433 0100007F:BACD 06 00000000:00000000 03:00000000 00000000     0        0 0 3 "
    "0000000075345e0b                                      \n"
    "   4: 0200007F:D434 0100007F:BACD 01 00000000:00000000 00:00000000 00000000  1003        0 31345 2 "
    "00000000fbeb35a0 20 4 30 10 -1                   \n"
    "   5: 0100007F:D435 0100007F:BACE 01 00000000:00000000 00:00000000 00000000  1004        0 31346 2 "
    "00000000c25e4ed6 20 4 30 10 -1                   \n"
    "   6: 0100007F:D436 0100007F:BACD 08 00000000:00000000 00:00000000 00000000  1005        0 0 2 "
    "00000000c25e4ed7 20 4 30 10 -1                   \n"
    "   7: 0100007F:D437 0100007F:BACD 01 00000000:00000000 00:00000000 00000000  -1 0 31348\n"
    "   8: 0100007F:D438 0100007F:BACD 01\n"
    "   9: 0100007F:D439 0100007F:BACD 01 00000000:00000000 00:00000000 00000000  1009        0 31349 2";

constexpr std::string_view tcp6 =
    "  sl  local_address                         remote_address                        st tx_queue "
    "rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:D432 0000000000000000FFFF00000100007F:BACD 01 "
    "00000000:00000000 00:00000000 00000000  1002        0 41339 2 000000009931d8f6 20 0 0 10 -1\n"
    "   1: 00000000000000000000000001000000:D431 00000000000000000000000001000000:BACD 01 "
    "00000000:00000000 00:00000000 00000000  1006        0 41340 2 000000009931d8f7 20 0 0 10 -1\n";

TEST(SocketOwner, FindsThePeersSocketInTheTables) {
    if constexpr (std::endian::native != std::endian::little) {
        GTEST_SKIP() << "the fixture is the tables of a little-endian machine";
    }
    const sockaddr_in server = endpoint("127.0.0.1", 47821);
    struct Case {
        const char* what;
        sockaddr_in peer;
        std::string_view table;
        bool ipv6;
        std::optional<std::uint32_t> owner;
    };
    const Case cases[] = {
        {"an IPv4 client", endpoint("127.0.0.1", 54321), tcp, false, 1001},
        {"a client from another loopback address", endpoint("127.0.0.2", 54324), tcp, false, 1003},
        {"an IPv6 client of the IPv4 address", endpoint("127.0.0.1", 54322), tcp6, true, 1002},
        {"not in the IPv4 table", endpoint("127.0.0.1", 54322), tcp, false, std::nullopt},
        // ::1 with the same ports is another connection.
        {"only a native IPv6 socket", endpoint("127.0.0.1", 54321), tcp6, true, std::nullopt},
        {"a TIME_WAIT remains", endpoint("127.0.0.1", 54323), tcp, false, std::nullopt},
        {"connected to another port", endpoint("127.0.0.1", 54325), tcp, false, std::nullopt},
        {"closed by its program (no inode)", endpoint("127.0.0.1", 54326), tcp, false, std::nullopt},
        {"a damaged uid", endpoint("127.0.0.1", 54327), tcp, false, std::nullopt},
        {"a line cut short", endpoint("127.0.0.1", 54328), tcp, false, std::nullopt},
        {"the last line without its end", endpoint("127.0.0.1", 54329), tcp, false, 1009},
        {"no client at all", endpoint("127.0.0.1", 60000), tcp, false, std::nullopt},
        {"an empty table", endpoint("127.0.0.1", 54321), "", false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(socketOwnerIn(c.table, c.ipv6, {c.peer, server}), c.owner) << c.what;
    }
    // The server's own accepted socket is never taken for the client's.
    EXPECT_EQ(socketOwnerIn(tcp, false, {server, endpoint("127.0.0.1", 54321)}), 1000u);
    // Nor is the header read as a socket.
    EXPECT_EQ(socketOwnerIn(tcp.substr(0, tcp.find('\n')), false, {endpoint("127.0.0.1", 54321), server}),
              std::nullopt);
}

// A connection on loopback between two sockets of this test.
struct Connection {
    FileDescriptor listener;
    FileDescriptor client;
    FileDescriptor accepted;
};

Connection connectOnLoopback(int family) {
    Connection connection;
    connection.listener.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = endpoint("127.0.0.1", 0);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(connection.listener.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(connection.listener.get(), 4), 0);
    EXPECT_EQ(::getsockname(connection.listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    connection.client.reset(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (family == AF_INET6) {
        sockaddr_in6 mapped{};
        mapped.sin6_family = AF_INET6;
        mapped.sin6_port = address.sin_port;
        ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
        EXPECT_EQ(::connect(connection.client.get(), reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
    } else {
        EXPECT_EQ(::connect(connection.client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address),
                  0);
    }
    connection.accepted.reset(::accept4(connection.listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    return connection;
}

TEST(SocketOwner, BothSourcesNameThisUserForItsOwnClientsOfEitherFamily) {
    for (const int family : {AF_INET, AF_INET6}) {
        const Connection connection = connectOnLoopback(family);
        ASSERT_TRUE(connection.accepted.valid());
        const int socket = connection.accepted.get();
        EXPECT_EQ(peerOwner(socket, OwnerSource::diagnostics), ::geteuid()) << family;
        EXPECT_EQ(peerOwner(socket, OwnerSource::tables), ::geteuid()) << family;
        EXPECT_EQ(peerOwner(socket), ::geteuid()) << family;
    }
}

TEST(SocketOwner, BothSourcesNameNobodyOnceThePeerHasClosed) {
    Connection connection = connectOnLoopback(AF_INET);
    ASSERT_TRUE(connection.accepted.valid());
    connection.client.reset();
    for (const OwnerSource source : {OwnerSource::diagnostics, OwnerSource::tables}) {
        EXPECT_EQ(peerOwner(connection.accepted.get(), source), std::nullopt);
        EXPECT_EQ(peerOwner(connection.listener.get(), source), std::nullopt); // not connected
    }
}

} // namespace
} // namespace halvenmoor
