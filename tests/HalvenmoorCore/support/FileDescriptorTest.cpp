#include "HalvenmoorCore/support/FileDescriptor.h"

#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(FileDescriptor, ClosesOnceWhereverOwnershipMoves) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int readEnd = ends[0];
    {
        FileDescriptor first(readEnd);
        FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.valid());
        FileDescriptor third;
        third = std::move(second);
        EXPECT_EQ(third.get(), readEnd);
        EXPECT_TRUE(isOpen(readEnd));
    }
    EXPECT_FALSE(isOpen(readEnd));

    FileDescriptor kept(ends[1]);
    const int released = kept.release();
    EXPECT_FALSE(kept.valid());
    EXPECT_TRUE(isOpen(released));
    FileDescriptor again(released);
    EXPECT_EQ(again.close(), 0);
    EXPECT_FALSE(isOpen(released));
    EXPECT_EQ(again.close(), 0); // nothing held any more
}

// A socket buffer far smaller than the bytes forces short writes; the reader
// must still get every byte in order.
TEST(FileDescriptor, WriteFullyAndSendFullyDeliverEveryByteThroughShortWrites) {
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7919 % 251);
    }
    for (const bool socketForm : {false, true}) {
        SCOPED_TRACE(socketForm ? "sendFully" : "writeFully");
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        FileDescriptor writer(pair[0]);
        FileDescriptor reader(pair[1]);
        const int small = 4096;
        ::setsockopt(writer.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        std::string received;
        std::thread drain([&] {
            char buffer[1000];
            for (ssize_t count; (count = ::read(reader.get(), buffer, sizeof buffer)) > 0;) {
                received.append(buffer, static_cast<std::size_t>(count));
            }
        });
        const auto error = socketForm ? sendFully(writer.get(), bytes) : writeFully(writer.get(), bytes);
        writer.reset();
        drain.join();
        EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(received, bytes);
    }
}

TEST(FileDescriptor, WritesReportTheErrorOfTheDescriptor) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    FileDescriptor writer(pair[0]);
    ::close(pair[1]);
    // Without MSG_NOSIGNAL this would end the test program with SIGPIPE.
    EXPECT_EQ(sendFully(writer.get(), "x"), std::error_code(EPIPE, std::generic_category()));
    EXPECT_EQ(writeFully(-1, "x"), std::error_code(EBADF, std::generic_category()));
    EXPECT_FALSE(writeFully(-1, "")); // nothing to write is no write
}

} // namespace
} // namespace halvenmoor
