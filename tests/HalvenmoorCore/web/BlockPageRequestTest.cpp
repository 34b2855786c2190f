#include "HalvenmoorCore/web/BlockPageRequest.h"

#include <string>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Answer = BlockPageAnswer;

TEST(BlockPageRequest, AnswersOnlyANavigationToTheRootOnItsOwnHostAndPort) {
    const std::pair<std::string, Answer> cases[] = {
        {"GET /?block=Social&site=x.test HTTP/1.1\r\nHost: 127.0.0.1:47821", Answer::page},
        {"GET / HTTP/1.0\r\nHost: 127.0.0.1:47821", Answer::page},
        {"GET / HTTP/1.1\r\nHost: LOCALHOST:47821", Answer::page},
        {"GET / HTTP/1.1\r\nHOST:127.0.0.1:47821", Answer::page},
        {"GET / HTTP/1.1\r\nHost: \t127.0.0.1:47821 \t", Answer::page},
        // No-break spaces are white space too; a lone line feed is not.
        {"GET / HTTP/1.1\r\nHost:\u00a0127.0.0.1:47821\u00a0", Answer::page},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\n", Answer::badRequest},
        // The port is part of the host, and it must be this server's.
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1", Answer::badRequest},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47822", Answer::badRequest},
        {"GET / HTTP/1.1\r\nHost: evil.test:47821", Answer::badRequest},
        {"GET / HTTP/1.1\r\nHost: [::1]:47821", Answer::badRequest},
        {"GET / HTTP/1.1", Answer::badRequest},
        // Two hosts, even both valid.
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nHost: 127.0.0.1:47821", Answer::badRequest},
        // The name is not trimmed: " Host" is another header, so no host.
        {"GET / HTTP/1.1\r\nHost : 127.0.0.1:47821", Answer::badRequest},
        // Fetch modes: absent or navigate in any case; the last one counts.
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nSec-Fetch-Mode: Navigate", Answer::page},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nSec-Fetch-Mode: no-cors", Answer::badRequest},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nsec-fetch-mode: cors\r\nsec-fetch-mode: navigate",
         Answer::page},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nsec-fetch-mode: navigate\r\nsec-fetch-mode: cors",
         Answer::badRequest},
        // The request line.
        {"POST / HTTP/1.1\r\nHost: 127.0.0.1:47821", Answer::badRequest},
        {"get / HTTP/1.1\r\nHost: 127.0.0.1:47821", Answer::badRequest},
        {"GET  / HTTP/1.1\r\nHost: 127.0.0.1:47821", Answer::badRequest},
        {"GET / HTTP/1.1 \r\nHost: 127.0.0.1:47821", Answer::badRequest},
        {"GET / HTTP/2\r\nHost: 127.0.0.1:47821", Answer::badRequest},
        {"GET http://127.0.0.1:47821/ HTTP/1.1\r\nHost: 127.0.0.1:47821", Answer::badRequest},
        {"GET\t/ HTTP/1.1\r\nHost: 127.0.0.1:47821", Answer::badRequest},
        // Header lines.
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nX-Other", Answer::badRequest},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nAccept: a,\r\n b", Answer::badRequest},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nAccept: a,\r\n\tb", Answer::badRequest},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nX-Name: caf\xc3\xa9", Answer::page},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nX-Name: caf\xe9", Answer::badRequest},
        // Paths.
        {"GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1:47821", Answer::notFound},
        {"GET /?site=/favicon.ico HTTP/1.1\r\nHost: 127.0.0.1:47821", Answer::page},
        {"GET //?block=a HTTP/1.1\r\nHost: 127.0.0.1:47821", Answer::notFound},
        {"GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1", Answer::badRequest},
    };
    for (const auto& [head, answer] : cases) {
        EXPECT_EQ(BlockPageRequest::answer(head, 47821), answer) << head;
    }
}

TEST(BlockPageRequest, WaitsForTheBlankLineAcrossReads) {
    BlockPageRequest request(47821);
    EXPECT_EQ(request.append("GET /?block=a HTTP/1.1\r"), std::nullopt);
    EXPECT_EQ(request.append("\nHost: 127.0.0.1:47821\r\n\r"), std::nullopt);
    // The blank line completes in this read; the bytes after it are ignored.
    EXPECT_EQ(request.append("\nPOST / HTTP/1.1\r\n\r\n"), Answer::page);
}

TEST(BlockPageRequest, RefusesAHeadThatGrowsPastTheLimit) {
    BlockPageRequest exact(47821);
    const std::string filler(BlockPageRequest::headLimit - 1, 'a');
    EXPECT_EQ(exact.append(filler), std::nullopt);
    EXPECT_EQ(exact.append("b"), std::nullopt); // 8192 bytes: still waiting
    EXPECT_EQ(exact.append("c"), Answer::badRequest);

    // A long but complete head in the same read is still decided on its own.
    BlockPageRequest whole(47821);
    const std::string head =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1:47821\r\nX-Pad: " + std::string(9000, 'p') + "\r\n\r\n";
    EXPECT_EQ(whole.append(head), Answer::page);
}

} // namespace
} // namespace halvenmoor
