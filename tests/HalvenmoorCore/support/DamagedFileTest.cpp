#include "HalvenmoorCore/support/DamagedFile.h"

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::fileContents;
using testing::fileMode;
using testing::TempFolder;

// 2026-12-15T09:30:05Z.
const Date moment = Date::fromUnix(1797327005);

std::vector<std::string> names(const std::filesystem::path& folder) {
    return testing::folderNames(folder);
}

TEST(DamagedFile, CopiesAreStampedNumberedAndPrivate) {
    TempFolder folder;
    std::vector<std::string> made;
    for (int i = 1; i <= 3; ++i) {
        const auto file = folder.write("blocks.json", "copy " + std::to_string(i));
        const auto copy = keepDamagedFile(file, moment + 0.5);
        ASSERT_TRUE(copy);
        made.push_back(copy->filename().string());
        EXPECT_EQ(fileMode(*copy), 0600u);
        EXPECT_EQ(fileContents(*copy), "copy " + std::to_string(i));
    }
    EXPECT_EQ(made, (std::vector<std::string>{"blocks.json.damaged-20261215T093005Z",
                                              "blocks.json.damaged-20261215T093005Z-2",
                                              "blocks.json.damaged-20261215T093005Z-3"}));
    EXPECT_FALSE(keepDamagedFile(folder / "blocks.json", moment)) << "nothing left to move";
}

// Five moves in one second: the fifth must not take the freed bare name,
// which would sort as the oldest copy and be removed at once.
TEST(DamagedFile, ANewNumberIsAboveTheHighestInUse) {
    TempFolder folder;
    for (int i = 1; i <= 5; ++i) {
        keepDamagedFile(folder.write("blocks.json", std::to_string(i)), moment);
    }
    EXPECT_EQ(names(folder.path()), (std::vector<std::string>{"blocks.json.damaged-20261215T093005Z-3",
                                                              "blocks.json.damaged-20261215T093005Z-4",
                                                              "blocks.json.damaged-20261215T093005Z-5"}));
    EXPECT_EQ(fileContents(folder / "blocks.json.damaged-20261215T093005Z-5"), "5");
}

TEST(DamagedFile, EachFileKeepsItsOwnNewestCopies) {
    TempFolder folder;
    for (const char* stamp : {"20240101T000000Z", "20250101T000000Z", "20260101T000000Z"}) {
        folder.write(std::string("blocks.json.damaged-") + stamp, "old");
    }
    folder.write("history.json.damaged-20200101T000000Z", "other file");
    folder.write("blocks.json.damaged-old.txt", "not a copy");
    keepDamagedFile(folder.write("blocks.json", "new"), moment);
    EXPECT_EQ(names(folder.path()), (std::vector<std::string>{
                                        "blocks.json.damaged-20250101T000000Z",
                                        "blocks.json.damaged-20260101T000000Z",
                                        "blocks.json.damaged-20261215T093005Z",
                                        "blocks.json.damaged-old.txt",
                                        "history.json.damaged-20200101T000000Z",
                                    }));
}

// A clock set back makes the newest copy carry the oldest stamp; it holds
// the file just lost, so it stays and the oldest of the others goes.
TEST(DamagedFile, TheCopyJustMadeStaysWhenTheClockWentBack) {
    TempFolder folder;
    for (const char* stamp : {"20270101T000000Z", "20270102T000000Z", "20270103T000000Z"}) {
        folder.write(std::string("blocks.json.damaged-") + stamp, "later");
    }
    const auto copy = keepDamagedFile(folder.write("blocks.json", "now"), moment);
    ASSERT_TRUE(copy);
    EXPECT_EQ(fileContents(*copy), "now");
    EXPECT_EQ(names(folder.path()), (std::vector<std::string>{"blocks.json.damaged-20261215T093005Z",
                                                              "blocks.json.damaged-20270102T000000Z",
                                                              "blocks.json.damaged-20270103T000000Z"}));
}

// Numbers order as numbers: "-10" is newer than "-9", though it sorts
// before it as text.
TEST(DamagedFile, NumbersOrderAsNumbers) {
    TempFolder folder;
    for (const char* suffix : {"-8", "-9", "-10"}) {
        folder.write(std::string("blocks.json.damaged-20261215T093005Z") + suffix, "old");
    }
    folder.write("blocks.json.damaged-20261215T093004Z", "older");
    keepDamagedFile(folder.write("blocks.json", "new"), moment);
    EXPECT_EQ(names(folder.path()), (std::vector<std::string>{"blocks.json.damaged-20261215T093005Z-10",
                                                              "blocks.json.damaged-20261215T093005Z-11",
                                                              "blocks.json.damaged-20261215T093005Z-9"}));
}

TEST(DamagedFile, WatchersHearOfEveryCopyMadeAndOfNothingElse) {
    TempFolder folder;
    int heard = 0;
    {
        const DamagedFileWatch watch([&] { ++heard; });
        EXPECT_FALSE(keepDamagedFile(folder / "missing.json", moment));
        EXPECT_EQ(heard, 0) << "a file that could not be moved is not noted";
        ASSERT_TRUE(keepDamagedFile(folder.write("history.json", "x"), moment));
        EXPECT_EQ(heard, 1);
        EXPECT_TRUE(anyDamagedFileKept());
        ASSERT_TRUE(keepDamagedFile(folder.write("history.json", "y"), moment));
        EXPECT_EQ(heard, 2);
    }
    ASSERT_TRUE(keepDamagedFile(folder.write("history.json", "z"), moment));
    EXPECT_EQ(heard, 2) << "a watch ends with its owner";
    EXPECT_TRUE(anyDamagedFileKept());
}

// What was salvaged takes the damaged file's place, which is kept as a
// copy, named and pruned as a moved file is; a folder in the file's place is
// traded for the replacement in one step.
TEST(DamagedFile, AReplacementTakesTheDamagedFilesPlaceAndItsCopyIsKept) {
    TempFolder folder;
    for (const char* stamp : {"20240101T000000Z", "20250101T000000Z", "20260101T000000Z"}) {
        folder.write(std::string("blocks.json.damaged-") + stamp, "old");
    }
    const auto file = folder.write("blocks.json", "[damaged");
    int heard = 0;
    const DamagedFileWatch watch([&] { ++heard; });
    const auto copy = replaceDamagedFile(file, "[]", moment);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->filename(), "blocks.json.damaged-20261215T093005Z");
    EXPECT_EQ(fileContents(*copy), "[damaged");
    EXPECT_EQ(fileMode(*copy), 0600u);
    EXPECT_EQ(fileContents(file), "[]");
    EXPECT_EQ(fileMode(file), 0600u);
    EXPECT_EQ(names(folder.path()),
              (std::vector<std::string>{"blocks.json", "blocks.json.damaged-20250101T000000Z",
                                        "blocks.json.damaged-20260101T000000Z",
                                        "blocks.json.damaged-20261215T093005Z"}));
    EXPECT_EQ(heard, 1);

    TempFolder other;
    std::filesystem::create_directories(other / "history.json/inside");
    const auto folderCopy = replaceDamagedFile(other / "history.json", "[]", moment);
    ASSERT_TRUE(folderCopy);
    EXPECT_TRUE(std::filesystem::is_directory(*folderCopy / "inside"));
    EXPECT_EQ(fileContents(other / "history.json"), "[]");
    EXPECT_EQ(names(other.path()).size(), 2u);
}

// A replacement killed after the damaged file got its copy's name, and
// before the replacement was in place, left that copy: it is used again.
TEST(DamagedFile, ACopyAKilledReplacementMadeIsNotMadeTwice) {
    TempFolder folder;
    const auto file = folder.write("schedules.json", "{");
    ASSERT_EQ(::link(file.c_str(), (folder / "schedules.json.damaged-20261215T093001Z").c_str()), 0);
    const auto copy = replaceDamagedFile(file, "[]", moment);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->filename(), "schedules.json.damaged-20261215T093001Z");
    EXPECT_EQ(fileContents(*copy), "{");
    EXPECT_EQ(fileContents(file), "[]");
    EXPECT_EQ(names(folder.path()).size(), 2u);
}

// A replacement that can't be written, or a file that can't be kept, leaves
// the damaged file where it was, with nothing beside it.
TEST(DamagedFile, AReplacementThatCantBeMadeChangesNothing) {
    TempFolder folder;
    int heard = 0;
    const DamagedFileWatch watch([&] { ++heard; });
    // Room for the name and for ".damaged-<stamp>" after it, not for ".tmp-<UUID>".
    const auto longName = folder.write(std::string(225, 'h'), "[damaged");
    EXPECT_FALSE(replaceDamagedFile(longName, "[]", moment));
    EXPECT_EQ(fileContents(longName), "[damaged");
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{std::string(225, 'h')});

    EXPECT_FALSE(replaceDamagedFile(folder / "gone.json", "[]", moment));
    EXPECT_EQ(names(folder.path()).size(), 1u);
    EXPECT_EQ(heard, 0);
}

TEST(DamagedFile, StampsOutsideTheFourDigitYearsAreClamped) {
    EXPECT_EQ(damagedStamp(moment + 0.9), "20261215T093005Z");
    EXPECT_EQ(damagedStamp(Date{1e300}), "99991231T235959Z");
    EXPECT_EQ(damagedStamp(Date{-1e300}), "00000101T000000Z");
}

} // namespace
} // namespace halvenmoor
