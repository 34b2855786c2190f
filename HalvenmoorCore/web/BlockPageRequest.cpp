/*
 * Gathers a request's bytes and judges its head once the blank line has come. append() keeps the
 * buffer between reads and hands the complete head to answer(), which uses no object state.
 * answer() checks the encoding, the request line, the headers, the host and the fetch mode before
 * the path, so "not found" is given only to a request that passed all the others.
 */
#include "HalvenmoorCore/web/BlockPageRequest.h"

#include <algorithm>
#include <unicode/uchar.h>
#include <vector>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view blankLine = "\r\n\r\n";

// Every piece between the separators, empty pieces kept.
std::vector<std::string_view> pieces(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    // Ends with at least one piece, even for empty text, so answer() can take lines.front()
    // unchecked. Two spaces in a row give an empty piece, which makes a request line fail the
    // count of three.
    for (;;) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            result.push_back(text.substr(start));
            return result;
        }
        result.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

// White space that isn't a line end: the tab and the space separators.
bool isBlank(char32_t scalar) {
    return scalar == '\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

} // namespace

std::optional<BlockPageAnswer> BlockPageRequest::append(std::string_view bytes) {
    // The blank line may straddle the previous read.
    const std::size_t from =
        buffer_.size() >= blankLine.size() - 1 ? buffer_.size() - (blankLine.size() - 1) : 0;
    // `from` has to be worked out before this: with 100 bytes held, the search starts at 97,
    // enough to find a blank line whose last byte comes now.
    buffer_.append(bytes);
    const std::size_t end = buffer_.find(blankLine, from);
    if (end != std::string::npos) {
        return answer(std::string_view(buffer_).substr(0, end), port_);
    }
    // Checked after the search, so a head completed by the very read that crosses the limit is
    // still answered.
    if (buffer_.size() > headLimit) {
        return BlockPageAnswer::badRequest;
    }
    return std::nullopt;
}

BlockPageAnswer BlockPageRequest::answer(std::string_view head, int port) {
    constexpr auto bad = BlockPageAnswer::badRequest;
    if (!isValidUTF8(head)) {
        return bad;
    }
    const std::vector<std::string_view> lines = pieces(head, lineEnd);
    const std::vector<std::string_view> request = pieces(lines.front(), " ");
    if (request.size() != 3 || request[0] != "GET" ||
        (request[2] != "HTTP/1.1" && request[2] != "HTTP/1.0") || !request[1].starts_with('/')) {
        return bad;
    }
    std::vector<std::string> hosts;
    std::optional<std::string> fetchMode;
    // A line without a colon, or one that starts with a space or tab as a folded header does,
    // refuses the whole request.
    for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
        const std::size_t colon = line->find(':');
        if (colon == std::string_view::npos || line->starts_with(' ') || line->starts_with('\t')) {
            return bad;
        }
        const std::string name = lowercased(line->substr(0, colon));
        const std::string_view value = trimmedScalars(line->substr(colon + 1), isBlank);
        if (name == "host") {
            // Collected rather than overwritten, so a second Host header is noticed and refused
            // below.
            hosts.push_back(lowercased(value));
        } else if (name == "sec-fetch-mode") {
            fetchMode = lowercased(value);
        }
    }
    const std::string ownPort = std::to_string(port);
    // The port is required: on port 8080, "localhost:8080" passes and "localhost" does not.
    if (hosts.size() != 1 ||
        (hosts.front() != "127.0.0.1:" + ownPort && hosts.front() != "localhost:" + ownPort)) {
        return bad;
    }
    // A request without the header passes.
    if (fetchMode && *fetchMode != "navigate") {
        return bad;
    }
    const std::string_view target = request[1];
    // Without a "?" find() gives npos, and min() then keeps the whole target. "/?block=x" has the
    // path "/".
    const std::string_view path = target.substr(0, std::min(target.find('?'), target.size()));
    return path == "/" ? BlockPageAnswer::page : BlockPageAnswer::notFound;
}

} // namespace halvenmoor
