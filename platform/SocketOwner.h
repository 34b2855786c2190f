#pragma once

// Who owns the socket at the other end of a loopback TCP connection. The
// kernel lists every TCP socket of this network namespace with the user that
// made it in /proc/net/tcp, and in /proc/net/tcp6, where a dual-stack socket
// that reached an IPv4 address shows it as ::ffff:a.b.c.d. Listing them all
// takes milliseconds (more on a busy machine), so the one socket is asked
// for first through the kernel's socket diagnostics (sock_diag netlink),
// which answers the same in microseconds; the tables are read only where
// that interface is missing.

#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string_view>

namespace halvenmoor {

// One IPv4 TCP connection as one of its sockets sees it.
struct TcpEnds {
    sockaddr_in local{};
    sockaddr_in remote{};
};

// The owner of the socket listed in `table` (the text of /proc/net/tcp, or
// of tcp6 when `ipv6`) whose own end is `ends.local` and whose far end is
// `ends.remote`. None when no such socket is listed with an inode: a socket
// its program has closed already, or a connection's TIME_WAIT remains,
// belongs to nobody.
std::optional<std::uint32_t> socketOwnerIn(std::string_view table, bool ipv6, const TcpEnds& ends);

// Where the owner is looked up.
enum class OwnerSource {
    diagnostics, // the socket diagnostics interface, asked for the one socket
    tables,      // /proc/net/tcp, then /proc/net/tcp6
};

// The user whose socket is connected to `socket`, a connected IPv4 socket
// of this process, as the source tells; none when the peer can't be found
// (it has closed already) or the source can't be read.
std::optional<std::uint32_t> peerOwner(int socket, OwnerSource source);
// The same from the diagnostics, or from the tables where the diagnostics
// can't be asked.
std::optional<std::uint32_t> peerOwner(int socket);

} // namespace halvenmoor
