#pragma once

// The block page's request reader: collects the bytes of one request until
// its head is complete and decides what the server answers. The server
// answers a single thing, a browser navigating to "/" on its own host and
// port; everything else is refused, so the reader is strict on purpose.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvenmoor {

// What one request gets: the page, an empty "400 Bad Request" or an empty
// "404 Not Found".
enum class BlockPageAnswer { page, badRequest, notFound };

class BlockPageRequest {
  public:
    // The most a single read takes from the socket.
    static constexpr std::size_t readSize = 4096;
    // A buffer longer than this without the blank line that ends the head is
    // refused.
    static constexpr std::size_t headLimit = 8192;

    // For a server listening on `port`.
    explicit BlockPageRequest(int port) : port_(port) {}

    // Adds the bytes of one read (at most readSize). The answer once the
    // buffer holds a blank line (CR LF CR LF), decided on the head before it;
    // bytes after it are ignored. A bad request when the buffer has grown
    // past headLimit without one. None while more bytes are needed.
    std::optional<BlockPageAnswer> append(std::string_view bytes);

    // The answer to a complete head (without its blank line) for a server
    // on `port`: the page only for a GET of "/" (any query) with HTTP/1.1 or
    // 1.0, exactly one Host header naming 127.0.0.1 or localhost with this
    // port, and no fetch mode other than "navigate"; not found for another
    // path of such a request; a bad request otherwise.
    static BlockPageAnswer answer(std::string_view head, int port);

  private:
    int port_;
    std::string buffer_;
};

} // namespace halvenmoor
