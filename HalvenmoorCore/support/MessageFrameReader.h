#pragma once

// The frames of the browser bridge: each message is a JSON object preceded
// by its length in bytes as a 32-bit unsigned integer in the machine's own
// byte order. Browsers talk to their native-messaging hosts this way, and the
// bridge and the app use the same frames on browsers.sock, so one reader
// checks both.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace halvenmoor {

// Why a stream of frames can't be read on. Every one ends the connection.
struct FrameError {
    enum class Kind {
        tooLong,   // the length is over maxFrameBytes
        notObject, // the body is not a JSON object (or not valid UTF-8 JSON)
        tooDeep,   // the body nests objects and arrays deeper than maxFrameDepth
        truncated, // the stream ended inside a frame
    };
    Kind kind = Kind::tooLong;
    std::string message; // one plain sentence

    bool operator==(const FrameError&) const = default;
};

// The largest message body either way: 1 MiB.
inline constexpr std::size_t maxFrameBytes = 1048576;

// How deeply a message may nest objects and arrays, the message itself being
// the first level. The messages of the bridge need four; whatever nests much
// deeper is no message of ours, and refusing it here keeps every reader after
// this one clear of it.
inline constexpr int maxFrameDepth = 16;

// The frame for one message body: its length, then the bytes. Nothing when
// the body is longer than maxFrameBytes.
std::optional<std::string> encodeFrame(std::string_view body);

// Takes bytes as they arrive, in pieces of any size, and hands out whole
// message bodies. After an error it stays failed and gives nothing more.
class MessageFrameReader {
  public:
    // No whole frame yet: more bytes are needed.
    struct NeedMore {
        bool operator==(const NeedMore&) const = default;
    };
    using Result = std::variant<NeedMore, std::string, FrameError>;

    void append(std::string_view bytes);

    // The next whole body, checked; NeedMore when the bytes so far end inside
    // a frame or there are none.
    Result next();

    // At the end of the stream: the error when it ended inside a frame (or
    // the reader had failed before).
    std::optional<FrameError> finish() const;

    // Bytes held that no whole frame has taken yet.
    std::size_t pending() const { return buffer_.size() - start_; }

  private:
    std::string buffer_;
    std::size_t start_ = 0; // where the next frame begins in buffer_
    std::optional<FrameError> failed_;
};

} // namespace halvenmoor
