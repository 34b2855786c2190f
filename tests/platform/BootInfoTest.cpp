/*
 * Checks how BootInfo gets the boot time from the btime line of a stat file and the boot ID from a
 * second file. Parsing is tested on plain strings, then through files in a temporary folder, and
 * last on the running machine's real files. Whatever can't be read or parsed must come back as no
 * value, not as zero or an empty string.
 */
#include "platform/BootInfo.h"

#include <cmath>
#include <ctime>

#include "PlatformTestSupport.h"

namespace halvenmoor {
namespace {

using testing::TempFolder;

TEST(BootInfo, ReadsTheBootTimeInWholeSeconds) {
    struct Case {
        std::string stat;
        std::optional<double> unixSeconds;
    };
    // Zero is a valid time, and the last line may lack its line end. A sign, trailing letters, a
    // missing number or a key that only ends in btime gives nothing.
    const std::vector<Case> cases{
        {"cpu  1 2 3\nintr 5 6\nctxt 99\nbtime 1700000000\nprocesses 4\n", 1700000000},
        {"btime 100", 100},
        {"btime 0\n", 0},
        {"cpu 1\nbtime\t7\n", std::nullopt}, // the key is followed by one space
        {"cpu 1\n", std::nullopt},
        {"btime -3\n", std::nullopt},
        {"btime 12abc\n", std::nullopt},
        {"btime \n", std::nullopt},
        {"xbtime 5\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = BootInfo::parseBootTime(c.stat);
        EXPECT_EQ(date.has_value(), c.unixSeconds.has_value()) << c.stat;
        if (date && c.unixSeconds) {
            EXPECT_EQ(date->unix(), *c.unixSeconds) << c.stat;
        }
    }
}

TEST(BootInfo, ReadsItsFilesAndGivesNothingWhenTheyAreMissing) {
    TempFolder folder;
    const auto stat = folder.write("stat", "cpu 1\nbtime 100\n");
    // The spaces and the line end around the ID must be trimmed; a file with nothing else in it
    // counts as having no ID.
    const auto id = folder.write("boot_id", "  4f0e0a52-3c1e-4b8e-9a53-1f6c3c2b7d10\n");
    const auto empty = folder.write("empty", " \n");

    BootInfo info({stat, id});
    ASSERT_TRUE(info.bootTime());
    EXPECT_EQ(info.bootTime()->unix(), 100);
    EXPECT_EQ(info.bootID(), "4f0e0a52-3c1e-4b8e-9a53-1f6c3c2b7d10");

    BootInfo missing({folder / "none", folder / "none"});
    EXPECT_EQ(missing.bootTime(), std::nullopt);
    EXPECT_EQ(missing.bootID(), std::nullopt);
    EXPECT_EQ(BootInfo({folder.path(), empty}).bootTime(), std::nullopt); // a folder, not a file
    EXPECT_EQ(BootInfo({stat, empty}).bootID(), std::nullopt);
}

// A machine with a few hundred processors lists one line per processor
// before btime, past the first 64 KiB of the file.
TEST(BootInfo, FindsTheBootTimeAfterManyProcessorLines) {
    TempFolder folder;
    std::string stat = "cpu  1 2 3 4 5 6 7 8 9 10\n";
    // 200000 bytes is about three times 64 KiB, so a reader that stops after one such block never
    // reaches btime.
    for (int cpu = 0; stat.size() < 200000; ++cpu) {
        stat += "cpu" + std::to_string(cpu) + " 123456789 0 98765432 1234567890 12345 0 6789 0 0 0\n";
    }
    stat += "intr 1 2 3\nbtime 1700000000\nprocesses 4\n";
    BootInfo info({folder.write("stat", stat), folder.write("boot_id", "x")});
    ASSERT_TRUE(info.bootTime());
    EXPECT_EQ(info.bootTime()->unix(), 1700000000);
}

TEST(BootInfo, ReadsThisMachine) {
    BootInfo info;
    ASSERT_TRUE(info.bootTime());
    EXPECT_EQ(info.bootTime()->unix(), std::floor(info.bootTime()->unix()));
    EXPECT_LT(info.bootTime()->unix(), static_cast<double>(std::time(nullptr)));
    ASSERT_TRUE(info.bootID());
    // A UUID in text form has 32 hex digits and 4 hyphens.
    EXPECT_EQ(info.bootID()->size(), 36u);
}

} // namespace
} // namespace halvenmoor
