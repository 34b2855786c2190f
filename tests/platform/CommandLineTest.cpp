/*
 * Checks that splitCommandLine cuts text at its NUL bytes, first on literals, then on this
 * process's own command line from /proc.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileRead.h"

namespace halvenmoor {
namespace {

TEST(CommandLine, SplitsAtEachNul) {
    using Arguments = std::vector<std::string>;
    // The lengths are given because a literal's own would end at its first NUL. An empty argument
    // between two NULs is kept.
    EXPECT_EQ(splitCommandLine(std::string_view("a\0b c\0\0d\0", 9)), (Arguments{"a", "b c", "", "d"}));
    EXPECT_EQ(splitCommandLine(std::string_view("a\0b", 3)), (Arguments{"a", "b"}));
    EXPECT_EQ(splitCommandLine(""), Arguments{});
    EXPECT_EQ(splitCommandLine(std::string_view("\0", 1)), Arguments{""});
}

TEST(CommandLine, ReadsThisProcess) {
    const auto text = readFile("/proc/self/cmdline");
    ASSERT_TRUE(text);
    const auto arguments = splitCommandLine(*text);
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments.front().find("PlatformTests"), std::string::npos);
}

} // namespace
} // namespace halvenmoor
