// The bytes a browser or a bridge sends come from outside the app. Whatever
// they are and however they are cut into reads, the frame reader hands out
// only JSON objects within the size limit, the same ones for every way of
// cutting, and fails for good once a frame is bad.
//
// Input: one byte that picks the piece size, then the stream.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/MessageFrameReader.h"
#include "fuzz/Require.h"

namespace {

using namespace halvenmoor;
using halvenmoor::fuzz::require;

struct Outcome {
    std::vector<std::string> bodies;
    std::optional<FrameError> error;
};

Outcome readAll(std::string_view stream, std::size_t piece) {
    MessageFrameReader reader;
    Outcome outcome;
    for (std::size_t at = 0; at < stream.size() && !outcome.error; at += piece) {
        reader.append(stream.substr(at, piece));
        for (;;) {
            auto result = reader.next();
            if (auto* body = std::get_if<std::string>(&result)) {
                require(body->size() <= maxFrameBytes);
                require(parseJson(*body).is_object());
                outcome.bodies.push_back(std::move(*body));
                continue;
            }
            if (auto* error = std::get_if<FrameError>(&result)) {
                require(!error->message.empty());
                outcome.error = *error;
            }
            break;
        }
    }
    if (!outcome.error) {
        outcome.error = reader.finish();
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 16;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    const Outcome cut = readAll(stream, piece);
    const Outcome whole = readAll(stream, stream.size() + 1);
    require(cut.bodies == whole.bodies);
    require(cut.error.has_value() == whole.error.has_value());
    if (cut.error) {
        require(cut.error->kind == whole.error->kind);
    }
    // What was read frames again into the bytes it came from.
    std::string again;
    for (const auto& body : whole.bodies) {
        again += *encodeFrame(body);
    }
    require(stream.substr(0, again.size()) == again);
    return 0;
}
