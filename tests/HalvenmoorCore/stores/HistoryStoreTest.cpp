#include "HalvenmoorCore/stores/HistoryStore.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Berlin.h"
#include "tests/support/Dates.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

using testing::at;

SessionRecord record(int n, const std::string& start, const std::string& end, bool early = false) {
    const std::string id = "5E55104E-0000-4000-8000-00000000000" + std::to_string(n);
    return SessionRecord{
        *Uuid::parse(id), "Block " + std::to_string(n), Tier::firm, at(start), at(end), early, std::nullopt};
}

std::string recordText(int n, const std::string& start, const std::string& end = "2026-03-02T11:00:00Z") {
    return R"({"id":"5E55104E-0000-4000-8000-00000000000)" + std::to_string(n) + R"(","blockName":"Block )" +
           std::to_string(n) + R"(","tier":"firm","startedAt":")" + start + R"(","endedAt":")" + end +
           R"(","endedEarly":false})";
}

int damagedCopies(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        count += entry.path().filename().string().starts_with("history.json.damaged-") ? 1 : 0;
    }
    return count;
}

HistoryStore::Services noWait() {
    return {.now = {}, .pause = [](std::chrono::microseconds) {}};
}

class HistoryStoreTest : public ::testing::Test {
  protected:
    TempFolder folder;
    fs::path file() const { return folder / "history.json"; }
};

TEST_F(HistoryStoreTest, StartsEmptyWithoutFileAndMakesItPrivateOnFirstRecord) {
    HistoryStore store(folder.path(), noWait());
    EXPECT_TRUE(store.records().empty());
    EXPECT_FALSE(fs::exists(file()));

    store.append({record(1, "2026-03-02T10:00:00Z", "2026-03-02T10:50:00Z")});
    ASSERT_TRUE(fs::exists(file()));
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(testing::fileContents(file()),
              R"([{"id":"5E55104E-0000-4000-8000-000000000001","blockName":"Block 1","tier":"firm",)"
              R"("startedAt":"2026-03-02T10:00:00Z","endedAt":"2026-03-02T10:50:00Z","endedEarly":false}])");
}

TEST_F(HistoryStoreTest, LoadsOutOfOrderFileInStartOrderWithoutRewritingIt) {
    const std::string text = "[" + recordText(2, "2026-03-02T12:00:00Z") + "," +
                             recordText(1, "2026-03-02T10:00:00Z") + "," +
                             recordText(3, "2026-03-02T12:00:00Z") + "]";
    folder.write("history.json", text);
    ::chmod(file().c_str(), 0644);

    HistoryStore store(folder.path(), noWait());
    ASSERT_EQ(store.records().size(), 3U);
    EXPECT_EQ(store.records()[0].blockName, "Block 1");
    EXPECT_EQ(store.records()[1].blockName, "Block 2"); // same start: file order kept
    EXPECT_EQ(store.records()[2].blockName, "Block 3");
    EXPECT_EQ(testing::fileContents(file()), text);
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(HistoryStoreTest, DamagedFilesAreMovedAsideAndWhatReadsIsWrittenBack) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> kept;
        std::string rewritten;
    };
    const std::vector<Case> cases{
        {"second element lacks endedAt",
         "[" + recordText(1, "2026-03-02T10:00:00Z") +
             R"(,{"id":"5E55104E-0000-4000-8000-000000000002","blockName":"B","tier":"firm",)"
             R"("startedAt":"2026-03-02T10:00:00Z","endedEarly":false}])",
         {"Block 1"},
         "[" + recordText(1, "2026-03-02T10:00:00Z") + "]"},
        {"fractional seconds", "[" + recordText(1, "2026-03-02T10:00:00.5Z") + "]", {}, "[]"},
        {"an object, not an array", R"({"records":[]})", {}, "[]"},
        {"not JSON", "[{", {}, "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        here.write("history.json", c.text);
        HistoryStore store(here.path(), noWait());
        std::vector<std::string> names;
        for (const auto& r : store.records()) {
            names.push_back(r.blockName);
        }
        EXPECT_EQ(names, c.kept);
        EXPECT_EQ(damagedCopies(here.path()), 1);
        EXPECT_EQ(testing::fileContents(here / "history.json"), c.rewritten);
    }
}

TEST_F(HistoryStoreTest, EmptyArrayAndMissingReflectionLoadUntouched) {
    folder.write("history.json", "[]");
    {
        HistoryStore store(folder.path(), noWait());
        EXPECT_TRUE(store.records().empty());
    }
    EXPECT_EQ(damagedCopies(folder.path()), 0);

    const std::string lower =
        R"([{"id":"5e55104e-0000-4000-8000-000000000001","blockName":"B","tier":"gentle",)"
        R"("startedAt":"2026-03-02T10:00:00Z","endedAt":"2026-03-02T10:30:00Z",)"
        R"("endedEarly":true,"reflection":null}])";
    folder.write("history.json", lower);
    HistoryStore store(folder.path(), noWait());
    ASSERT_EQ(store.records().size(), 1U);
    EXPECT_EQ(store.records()[0].reflection, std::nullopt);
    EXPECT_EQ(damagedCopies(folder.path()), 0);
    store.append({record(2, "2026-03-02T11:00:00Z", "2026-03-02T11:30:00Z")});
    EXPECT_EQ(testing::fileContents(file()).find("reflection"), std::string::npos);
}

TEST_F(HistoryStoreTest, AppendsEachRecordOnceInStartOrderAndWritesOnlyForNewOnes) {
    HistoryStore store(folder.path(), noWait());
    int changes = 0;
    store.onRecordsChanged = [&] { ++changes; };
    const std::vector<SessionRecord> daemonList{record(2, "2026-03-02T12:00:00Z", "2026-03-02T13:00:00Z"),
                                                record(1, "2026-03-02T09:00:00Z", "2026-03-02T10:00:00Z")};
    store.append(daemonList);
    ASSERT_TRUE(fs::exists(file()));
    fs::remove(file());
    store.append(daemonList);
    EXPECT_FALSE(fs::exists(file())) << "nothing new, nothing written";
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(store.records().size(), 2U);
    EXPECT_EQ(store.records()[0].blockName, "Block 1");

    // More than the daemon keeps: every one stays.
    std::vector<SessionRecord> many;
    for (int i = 0; i < 250; ++i) {
        SessionRecord r = record(3, "2026-03-03T10:00:00Z", "2026-03-03T10:01:00Z");
        r.id = Uuid::random();
        r.startedAt = r.startedAt + i * 120.0;
        many.push_back(r);
    }
    store.append(many);
    EXPECT_EQ(store.records().size(), 252U);
    HistoryStore reread(folder.path(), noWait());
    EXPECT_EQ(reread.records(), store.records());
}

TEST_F(HistoryStoreTest, FailedSaveIsReportedAndRetriedAtTheNextAppend) {
    HistoryStore store(folder.path(), noWait());
    int reports = 0;
    store.onSaveFailedChanged = [&] { ++reports; };
    // A folder in the file's place makes the write's rename fail.
    fs::create_directory(file());
    const std::vector<SessionRecord> list{record(1, "2026-03-02T10:00:00Z", "2026-03-02T10:50:00Z")};
    store.append(list);
    EXPECT_TRUE(store.saveFailed());
    EXPECT_EQ(store.records().size(), 1U);

    fs::remove(file());
    store.append(list); // nothing new, but the failed write is tried again
    EXPECT_FALSE(store.saveFailed());
    EXPECT_EQ(reports, 2);
    ASSERT_TRUE(fs::is_regular_file(file()));
    EXPECT_EQ(HistoryStore(folder.path(), noWait()).records(), store.records());
}

TEST_F(HistoryStoreTest, ReadOnlyStoreKeepsRecordsInMemoryAndNeverWrites) {
    // A damaged file in a folder nobody may add to can't be moved aside.
    folder.write("locked/history.json", "not json");
    const std::string before = testing::fileContents(folder / "locked/history.json");
    const fs::path locked = folder / "locked";
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(locked.c_str(), W_OK) == 0) {
        fs::permissions(locked, fs::perms::owner_all);
        GTEST_SKIP() << "this user can write to any folder";
    }
    HistoryStore store(locked, noWait());
    EXPECT_TRUE(store.readOnly());
    store.append({record(1, "2026-03-02T10:00:00Z", "2026-03-02T10:50:00Z")});
    EXPECT_EQ(store.records().size(), 1U);
    EXPECT_TRUE(store.saveFailed());
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(testing::fileContents(folder / "locked/history.json"), before);
}

TEST(HistoryStoreToday, CountsWholeSessionsThatEndedTodayInTheCalendarsZone) {
    TempFolder folder;
    HistoryStore store(folder.path(), noWait());
    // Berlin, Sunday 29 March 2026: clocks go forward at 02:00.
    store.append({record(1, "2026-03-28T22:30:00Z", "2026-03-28T23:30:00Z"), // 23:30 to 00:30 Berlin
                  record(2, "2026-03-28T21:00:00Z", "2026-03-28T22:59:00Z"), // ended 23:59 yesterday
                  record(3, "2026-03-29T08:00:00Z", "2026-03-29T08:25:00Z")});
    const Date now = at("2026-03-29T20:00:00Z");
    EXPECT_DOUBLE_EQ(store.focusedSecondsToday(testing::berlin(), now), 3600 + 1500);
}

} // namespace
} // namespace halvenmoor
