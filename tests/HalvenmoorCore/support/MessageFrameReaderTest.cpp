#include "HalvenmoorCore/support/MessageFrameReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

// A length prefix written independently of the code under test.
std::string prefix(std::uint32_t length) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &length, 4);
    return bytes;
}

std::string frame(const std::string& body) {
    return prefix(static_cast<std::uint32_t>(body.size())) + body;
}

// An object whose "a" holds lists within lists, `levels` deep in all.
std::string nested(int levels) {
    return "{\"a\":" + std::string(static_cast<std::size_t>(levels - 1), '[') +
           std::string(static_cast<std::size_t>(levels - 1), ']') + "}";
}

// Every body the reader hands out, until it needs more or fails.
std::vector<MessageFrameReader::Result> drain(MessageFrameReader& reader) {
    std::vector<MessageFrameReader::Result> out;
    for (;;) {
        auto result = reader.next();
        const bool stop = !std::holds_alternative<std::string>(result);
        out.push_back(std::move(result));
        if (stop) {
            return out;
        }
    }
}

TEST(MessageFrameReader, EncodesTheLengthInTheMachinesByteOrderAndCapsTheBody) {
    EXPECT_EQ(encodeFrame("{}"), prefix(2) + "{}");
    EXPECT_EQ(encodeFrame(""), prefix(0));
    const std::string largest(maxFrameBytes, 'x');
    ASSERT_TRUE(encodeFrame(largest));
    EXPECT_EQ(encodeFrame(largest)->size(), maxFrameBytes + 4);
    EXPECT_FALSE(encodeFrame(largest + "x"));
}

TEST(MessageFrameReader, ReadsFramesSplitAnywhereAndJoinedTogether) {
    const std::string first = R"({"id":1,"call":"windows"})";
    const std::string second = R"({"id":2,"windows":[{"tabs":["https://a.example/ü"]}]})";
    const std::string stream = frame(first) + frame(second);
    // Every split point, including inside the length prefix.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        MessageFrameReader reader;
        std::vector<std::string> bodies;
        for (const std::string_view piece :
             {std::string_view(stream).substr(0, cut), std::string_view(stream).substr(cut)}) {
            reader.append(piece);
            for (auto& result : drain(reader)) {
                if (auto* body = std::get_if<std::string>(&result)) {
                    bodies.push_back(*body);
                } else {
                    EXPECT_TRUE(std::holds_alternative<MessageFrameReader::NeedMore>(result));
                }
            }
        }
        EXPECT_EQ(bodies, (std::vector<std::string>{first, second}));
        EXPECT_EQ(reader.finish(), std::nullopt);
        EXPECT_EQ(reader.pending(), 0u);
    }
}

TEST(MessageFrameReader, RefusesBadFramesAndStaysFailed) {
    struct Case {
        const char* name;
        std::string bytes;
        FrameError::Kind kind;
    };
    const std::vector<Case> cases = {
        {"one byte over the limit", prefix(maxFrameBytes + 1), FrameError::Kind::tooLong},
        {"the largest length there is", prefix(0xFFFFFFFFu), FrameError::Kind::tooLong},
        {"an array", frame("[1,2]"), FrameError::Kind::notObject},
        {"a bare text", frame(R"("hello")"), FrameError::Kind::notObject},
        {"broken JSON", frame(R"({"id":)"), FrameError::Kind::notObject},
        {"trailing bytes", frame(R"({} {})"), FrameError::Kind::notObject},
        {"invalid UTF-8", frame("{\"u\":\"\xff\"}"), FrameError::Kind::notObject},
        {"an empty body", frame(""), FrameError::Kind::notObject},
        {"one level too deep", frame(nested(maxFrameDepth + 1)), FrameError::Kind::tooDeep},
        {"257 levels deep", frame(nested(257)), FrameError::Kind::tooDeep},
        {"too deep before it breaks", frame(nested(40).substr(0, 30)), FrameError::Kind::tooDeep},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MessageFrameReader reader;
        reader.append(frame("{}") + test.bytes + frame("{}"));
        EXPECT_EQ(reader.next(), MessageFrameReader::Result(std::string("{}")));
        const auto failure = reader.next();
        ASSERT_TRUE(std::holds_alternative<FrameError>(failure));
        EXPECT_EQ(std::get<FrameError>(failure).kind, test.kind);
        EXPECT_FALSE(std::get<FrameError>(failure).message.empty());
        // The good frame behind it is never read: the connection is over.
        EXPECT_EQ(reader.next(), failure);
        reader.append(frame("{}"));
        EXPECT_EQ(reader.next(), failure);
        EXPECT_EQ(reader.finish(), std::get<FrameError>(failure));
    }
}

TEST(MessageFrameReader, AStreamEndingInsideAFrameIsTruncated) {
    for (const std::string& partial : {std::string("\x02"), prefix(5) + "{}"}) {
        MessageFrameReader reader;
        reader.append(partial);
        EXPECT_TRUE(std::holds_alternative<MessageFrameReader::NeedMore>(reader.next()));
        const auto failure = reader.finish();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, FrameError::Kind::truncated);
    }
}

TEST(MessageFrameReader, ReadsABodyNestedToTheLimit) {
    MessageFrameReader reader;
    reader.append(frame(nested(maxFrameDepth)));
    EXPECT_EQ(reader.next(), MessageFrameReader::Result(nested(maxFrameDepth)));
}

TEST(MessageFrameReader, ReadsABodyOfExactlyTheLimit) {
    std::string body = "{\"pad\":\"";
    body += std::string(maxFrameBytes - body.size() - 2, 'a');
    body += "\"}";
    ASSERT_EQ(body.size(), maxFrameBytes);
    MessageFrameReader reader;
    reader.append(frame(body));
    EXPECT_EQ(reader.next(), MessageFrameReader::Result(body));
}

} // namespace
} // namespace halvenmoor
