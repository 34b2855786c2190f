#pragma once

// A loopback port for a test's server to listen on.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "HalvenmoorCore/support/FileDescriptor.h"

namespace halvenmoor::testing {

// A loopback port that is free now, from the kernel's ephemeral range, so a
// running app and parallel tests never meet.
inline int freeLoopbackPort() {
    const FileDescriptor probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

} // namespace halvenmoor::testing
