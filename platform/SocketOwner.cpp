#include "platform/SocketOwner.h"

#include <array>
#include <charconv>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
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

// The kernel's answer about one socket: `answered` is false when the
// diagnostics couldn't be asked at all.
struct Diagnosis {
    bool answered = false;
    std::optional<std::uint32_t> owner;
};

Diagnosis diagnose(const TcpEnds& ends) {
    // One link per thread, kept open: opening one costs twice what a
    // question does.
    thread_local FileDescriptor link;
    thread_local std::uint32_t asked = 0;
    if (!link) {
        link.reset(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
        if (!link) {
            return {};
        }
    }
    struct {
        nlmsghdr head;
        inet_diag_req_v2 body;
    } request{};
    request.head.nlmsg_len = sizeof request;
    request.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.head.nlmsg_flags = NLM_F_REQUEST;
    request.head.nlmsg_seq = ++asked;
    request.body.sdiag_family = AF_INET; // finds dual-stack sockets on IPv4 too
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0U;
    request.body.id.idiag_sport = ends.local.sin_port;
    request.body.id.idiag_dport = ends.remote.sin_port;
    request.body.id.idiag_src[0] = ends.local.sin_addr.s_addr;
    request.body.id.idiag_dst[0] = ends.remote.sin_addr.s_addr;
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(link.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof request)) {
        link.reset();
        return {};
    }
    // The kernel answers while handling the request, so the answer is
    // there when sendto returns. Anything else (an answer to an earlier
    // question, a message not from the kernel) is passed over.
    alignas(nlmsghdr) char answer[8192];
    const nlmsghdr* head = nullptr;
    for (;;) {
        sockaddr_nl from{};
        socklen_t length = sizeof from;
        const ssize_t got = ::recvfrom(link.get(), answer, sizeof answer, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0) {
            link.reset();
            return {};
        }
        head = reinterpret_cast<const nlmsghdr*>(answer);
        if (from.nl_pid == 0 && NLMSG_OK(head, static_cast<unsigned>(got)) &&
            head->nlmsg_seq == request.head.nlmsg_seq) {
            break;
        }
    }
    if (head->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(head));
        // No such socket is an answer; any other error means the
        // diagnostics can't tell.
        return head->nlmsg_len >= NLMSG_LENGTH(sizeof *error) && error->error == -ENOENT
                   ? Diagnosis{true, std::nullopt}
                   : Diagnosis{};
    }
    if (head->nlmsg_type != SOCK_DIAG_BY_FAMILY || head->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        return {};
    }
    const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(head));
    // A socket without an inode (closed by its program, or a TIME_WAIT
    // remains) belongs to nobody.
    return {true, socket->idiag_inode != 0 ? std::optional<std::uint32_t>(socket->idiag_uid) : std::nullopt};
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

namespace {

// The connection as the peer's socket sees it: the other way round.
std::optional<TcpEnds> peerEnds(int socket) {
    sockaddr_in mine{};
    sockaddr_in theirs{};
    if (!ipv4Address(socket, ::getsockname, mine) || !ipv4Address(socket, ::getpeername, theirs)) {
        return std::nullopt;
    }
    return TcpEnds{theirs, mine};
}

std::optional<std::uint32_t> ownerInTables(const TcpEnds& ends) {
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

} // namespace

std::optional<std::uint32_t> peerOwner(int socket, OwnerSource source) {
    const auto ends = peerEnds(socket);
    if (!ends) {
        return std::nullopt;
    }
    return source == OwnerSource::diagnostics ? diagnose(*ends).owner : ownerInTables(*ends);
}

std::optional<std::uint32_t> peerOwner(int socket) {
    const auto ends = peerEnds(socket);
    if (!ends) {
        return std::nullopt;
    }
    const Diagnosis diagnosis = diagnose(*ends);
    return diagnosis.answered ? diagnosis.owner : ownerInTables(*ends);
}

} // namespace halvenmoor
