#include "platform/SocketOwner.h"

#include <array>
#include <charconv>
#include <cstring>
#include <sys/socket.h>

#include "HalvenmoorCore/support/FileRead.h"

namespace halvenmoor {

namespace {

// An address as the tables print it: each 32-bit word of the address as it
// lies in memory, in eight hexadecimal digits (so 127.0.0.1 reads 0100007F
// on a little-endian machine), then a colon and the port in four.
using Address = std::array<unsigned char, 16>;

struct Endpoint {
    Address address{};
    std::uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

// The whole text as a number of that base; false for anything else (a
// sign, a prefix, trailing bytes, a value that doesn't fit).
template <class Number> bool parseWhole(std::string_view text, Number& value, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::optional<Endpoint> parseEndpoint(std::string_view text, std::size_t words) {
    const std::size_t digits = 8 * words;
    if (text.size() != digits + 5 || text[digits] != ':') {
        return std::nullopt;
    }
    Endpoint endpoint;
    for (std::size_t word = 0; word < words; ++word) {
        std::uint32_t value = 0;
        if (!parseWhole(text.substr(8 * word, 8), value, 16)) {
            return std::nullopt;
        }
        std::memcpy(endpoint.address.data() + 4 * word, &value, sizeof value);
    }
    if (!parseWhole(text.substr(digits + 1), endpoint.port, 16)) {
        return std::nullopt;
    }
    return endpoint;
}

// The endpoint as the table of its family lists it: IPv4 in tcp, and the
// IPv4-mapped IPv6 form in tcp6.
Endpoint listed(const sockaddr_in& address, bool ipv6) {
    Endpoint endpoint;
    endpoint.port = ntohs(address.sin_port);
    if (ipv6) {
        endpoint.address[10] = 0xff;
        endpoint.address[11] = 0xff;
        std::memcpy(endpoint.address.data() + 12, &address.sin_addr.s_addr, 4);
    } else {
        std::memcpy(endpoint.address.data(), &address.sin_addr.s_addr, 4);
    }
    return endpoint;
}

// The next field of a line, skipping the spaces before it.
std::string_view nextField(std::string_view& line) {
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const auto end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

bool ipv4Address(int socket, int (*get)(int, sockaddr*, socklen_t*), sockaddr_in& address) {
    socklen_t length = sizeof address;
    return get(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 && length == sizeof address &&
           address.sin_family == AF_INET;
}

} // namespace

std::optional<std::uint32_t> socketOwnerIn(std::string_view table, bool ipv6, const TcpEnds& ends) {
    const std::size_t words = ipv6 ? 4 : 1;
    const Endpoint local = listed(ends.local, ipv6);
    const Endpoint remote = listed(ends.remote, ipv6);
    // The first line names the columns.
    auto next = table.find('\n');
    while (next != std::string_view::npos) {
        table.remove_prefix(next + 1);
        next = table.find('\n');
        std::string_view line = table.substr(0, next);
        // sl, local_address, rem_address, st, tx_queue:rx_queue, tr:tm->when,
        // retrnsmt, uid, timeout, inode.
        std::array<std::string_view, 10> fields;
        for (auto& field : fields) {
            field = nextField(line);
        }
        if (parseEndpoint(fields[1], words) != local || parseEndpoint(fields[2], words) != remote) {
            continue;
        }
        std::uint32_t uid = 0;
        std::uint64_t inode = 0;
        if (parseWhole(fields[7], uid) && parseWhole(fields[9], inode) && inode != 0) {
            return uid;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> peerOwner(int socket) {
    sockaddr_in mine{};
    sockaddr_in theirs{};
    if (!ipv4Address(socket, ::getsockname, mine) || !ipv4Address(socket, ::getpeername, theirs)) {
        return std::nullopt;
    }
    // The peer's socket sees the connection the other way round.
    const TcpEnds ends{theirs, mine};
    for (const bool ipv6 : {false, true}) {
        const FileRead table = readFile(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp");
        if (!table) {
            continue;
        }
        if (const auto owner = socketOwnerIn(*table, ipv6, ends)) {
            return owner;
        }
    }
    return std::nullopt;
}

} // namespace halvenmoor
