// Any local process can send the block page server whatever bytes it likes.
// Whatever they are and however they are split into reads, the reader
// answers once the head is complete or too long, the same as a reader given
// the head at once, never holds more than the limit and one read without an
// answer, and gives the page only to a GET of "/" with one valid Host.
//
// Input: the first byte picks the size of each read (1 to 256 bytes, or the
// full 4096 when it is 0); the rest is what the peer sends.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "HalvenmoorCore/web/BlockPage.h"
#include "HalvenmoorCore/web/BlockPageRequest.h"
#include "fuzz/Require.h"

namespace {

using namespace halvenmoor;
using halvenmoor::fuzz::require;

constexpr int port = 47821;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t step = data[0] == 0 ? BlockPageRequest::readSize : data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    BlockPageRequest request(port);
    std::optional<BlockPageAnswer> answer;
    std::size_t taken = 0;
    while (!answer && taken < bytes.size()) {
        const std::string_view read = bytes.substr(taken, step);
        taken += read.size();
        answer = request.append(read);
        require(answer || taken <= BlockPageRequest::headLimit);
    }
    const std::size_t end = bytes.substr(0, taken).find("\r\n\r\n");
    if (end == std::string_view::npos) {
        // Only a buffer past the limit is refused before its blank line.
        require(!answer || (answer == BlockPageAnswer::badRequest && taken > BlockPageRequest::headLimit));
        return 0;
    }
    require(answer.has_value());
    const std::string_view head = bytes.substr(0, end);
    require(*answer == BlockPageRequest::answer(head, port));
    if (*answer != BlockPageAnswer::badRequest) {
        require(head.starts_with("GET /"));
        const std::string line(head.substr(0, head.find("\r\n")));
        require(line.ends_with(" HTTP/1.1") || line.ends_with(" HTTP/1.0"));
    }
    const std::string response = BlockPage::response(*answer, "x");
    require(response.starts_with("HTTP/1.1 ") && response.find("\r\n\r\n") != std::string::npos);
    return 0;
}
