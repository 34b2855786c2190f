#include "daemon/FileStateStore.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DaemonTestSupport.h"
#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/model/StateCodec.h"
#include "daemon/SalvagedState.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor::testing {
namespace {

namespace fs = std::filesystem;

const std::string emptyStateBytes =
    R"({"accessibilityGranted":false,"filterAvailable":false,"firedOccurrences":[],"guardAvailable":false,)"
    R"("recentBlocked":[],"recentRecords":[],"scheduledBlocks":[],"schedules":[],"schemaVersion":1})";

// 2026-12-15T09:30:05Z, the moment damaged copies are stamped with.
Date stampMoment() {
    return Date::fromUnix(1797327005);
}

class FileStateStoreTest : public ::testing::Test {
  protected:
    FileStateStore makeStore() {
        return FileStateStore(path.string(), clock,
                              [this](std::chrono::microseconds pause) { pauses.push_back(pause); });
    }

    void writeFile(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    static std::string readFile(const fs::path& file) { return fileContents(file); }
    static unsigned mode(const fs::path& file) { return fileMode(file); }

    std::vector<std::string> names() const { return folderNames(folder); }

    TempFolder root;
    fs::path folder = root / "Halvenmoor";
    fs::path path = folder / "state.json";
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(stampMoment());
    std::vector<std::chrono::microseconds> pauses;
};

TEST_F(FileStateStoreTest, SaveCreatesTheFolderAndWritesTheExactBytes) {
    makeStore().save(DaemonState::empty());
    EXPECT_EQ(readFile(path), emptyStateBytes);
    EXPECT_EQ(readFile(path).size(), 191u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(names(), std::vector<std::string>{"state.json"});
}

TEST_F(FileStateStoreTest, SavedStateLoadsBackWithWholeSeconds) {
    DaemonState state;
    Session session;
    session.id = Uuid::random();
    session.blockID = Uuid::random();
    session.blockName = "Work/Study";
    session.tier = Tier::firm;
    session.startedAt = stampMoment() + 0.7;
    session.endsAt = stampMoment() + 3600;
    session.rules.bundleIDs = {"org.example.chat"};
    session.ownerUID = 501;
    state.activeSession = session;
    state.firedOccurrences[Uuid::random()] = stampMoment();
    makeStore().save(state);
    EXPECT_NE(readFile(path).find(R"("blockName":"Work\/Study")"), std::string::npos);

    state.activeSession->startedAt = stampMoment();
    EXPECT_EQ(makeStore().load(), state);
    EXPECT_TRUE(pauses.empty());
}

TEST_F(FileStateStoreTest, MissingFileGivesNothingAtOnce) {
    EXPECT_EQ(makeStore().load(), std::nullopt);
    EXPECT_TRUE(pauses.empty());
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(FileStateStoreTest, TextThatIsNotJsonIsMovedAside) {
    writeFile(path, "not json at all");
    EXPECT_EQ(makeStore().load(), std::nullopt);
    EXPECT_EQ(names(), std::vector<std::string>{"state.json.damaged-20261215T093005Z"});
    EXPECT_EQ(mode(folder / "state.json.damaged-20261215T093005Z"), 0600u);
    EXPECT_EQ(readFile(folder / "state.json.damaged-20261215T093005Z"), "not json at all");
}

TEST_F(FileStateStoreTest, UnreadableFileIsRetriedOnceThenMovedAside) {
    fs::create_directories(path); // reading a folder fails, and not because it's missing
    EXPECT_EQ(makeStore().load(), std::nullopt);
    EXPECT_EQ(pauses, std::vector<std::chrono::microseconds>{std::chrono::microseconds(100000)});
    EXPECT_EQ(names(), std::vector<std::string>{"state.json.damaged-20261215T093005Z"});
}

// A file that doesn't decode as a whole is read key by key; what was read is
// written back in place of the damaged file.
TEST_F(FileStateStoreTest, DamagedFileIsSalvagedKeyByKey) {
    const std::string id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    const std::string block = "0A1B2C3D-0000-4000-8000-000000000001";
    const std::string schedule =
        R"({"id":")" + id + R"(","blockID":")" + block +
        R"(","tier":"firm","weekdays":[2],"start":{"hour":9,"minute":0},"end":{"hour":10,"minute":0},"enabled":true})";
    const std::string session = R"("id":")" + id + R"(","blockID":")" + block +
                                R"(","startedAt":"2026-12-15T09:00:00Z","endsAt":"2026-12-15T10:00:00Z")";

    Session salvagedSession;
    salvagedSession.id = *Uuid::parse(id);
    salvagedSession.blockID = *Uuid::parse(block);
    salvagedSession.startedAt = Date::fromUnix(1797325200);
    salvagedSession.endsAt = Date::fromUnix(1797328800);
    salvagedSession.tier = Tier::firm;
    salvagedSession.blockName = "";

    struct Case {
        const char* name;
        std::string file;
        std::function<void(DaemonState&)> expect;
    };
    const std::vector<Case> cases{
        {"one schedule is not an object",
         R"({"schedules":[)" + schedule + R"(,7],"guardAvailable":true,"recentRecords":[]})",
         [&](DaemonState& s) {
             s.schedules = {decode<Schedule>(parseJson(schedule), JsonCodec::iso())};
             s.guardAvailable = true;
         }},
        {"session rules are a number",
         R"({"activeSession":{)" + session +
             R"(,"blockName":"Deep","tier":"gentle","rules":5},"accessibilityGranted":true})",
         [&](DaemonState& s) {
             s.activeSession = salvagedSession;
             s.activeSession->blockName = "Deep";
             s.activeSession->tier = Tier::gentle;
             s.accessibilityGranted = true;
         }},
        {"session without a block name keeps the rest of its rules",
         R"({"activeSession":{)" + session +
             R"(,"tier":"gentle","rules":{"bundleIDs":["a",1,"b"],"adult":"yes","hostRules":[{"host":"x.org","isException":false},{}]}}})",
         [&](DaemonState& s) {
             s.activeSession = salvagedSession;
             s.activeSession->tier = Tier::gentle;
             s.activeSession->rules.bundleIDs = {"a", "b"};
             s.activeSession->rules.hostRules = {HostRule{"x.org", false}};
         }},
        {"unknown tier survives as firm",
         R"({"activeSession":{)" + session + R"(,"blockName":"B","tier":"strict","ownerUID":-1}})",
         [&](DaemonState& s) {
             s.activeSession = salvagedSession;
             s.activeSession->blockName = "B";
         }},
        {"the boot's anchor outlives a damaged neighbour",
         R"({"bootAnchor":{"bootID":"b-1","bootedAt":"2026-12-15T08:00:00Z"},"guardAvailable":"yes"})",
         [&](DaemonState& s) {
             s.bootAnchor = BootAnchor{"b-1", Date::fromUnix(1797321600)};
         }},
        {"session without endsAt is lost",
         R"({"activeSession":{"id":")" + id + R"(","blockID":")" + block +
             R"(","startedAt":"2026-12-15T09:00:00Z","blockName":"B","tier":"firm"},"filterAvailable":true})",
         [&](DaemonState& s) { s.filterAvailable = true; }},
        {"fired occurrences are all or nothing, other keys stay",
         R"({"firedOccurrences":[")" + id +
             R"("],"schemaVersion":"one","recentBlocked":[{"kind":"app","identifier":"a","at":"2026-12-15T09:00:00Z"},{"kind":"app"}]})",
         [&](DaemonState& s) {
             s.recentBlocked = {
                 BlockedEvent{BlockedEvent::Kind::app, "a", Date::fromUnix(1797325200), std::nullopt}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        writeFile(path, c.file);
        DaemonState expected = DaemonState::empty();
        c.expect(expected);

        EXPECT_EQ(makeStore().load(), expected);
        EXPECT_EQ(readFile(path), StateCodec::encode(expected));
        EXPECT_EQ(readFile(folder / "state.json.damaged-20261215T093005Z"), c.file);
        EXPECT_EQ(names().size(), 2u);
    }
}

TEST_F(FileStateStoreTest, CopiesWithinOneSecondAreNumbered) {
    for (int i = 0; i < 3; ++i) {
        writeFile(path, "{");
        makeStore().load();
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"state.json.damaged-20261215T093005Z",
                                                 "state.json.damaged-20261215T093005Z-2",
                                                 "state.json.damaged-20261215T093005Z-3"}));
}

// Only the three newest copies stay, newest by time stamp and then by number
// ("-10" after "-2"), and the copy just made is never the one removed.
TEST_F(FileStateStoreTest, PruningKeepsTheThreeNewestCopies) {
    const std::string base = "state.json.damaged-";
    for (const std::string name :
         {"20261215T093005Z", "20261215T093005Z-2", "20261215T093005Z-3", "20261215T093005Z-4",
          "20261215T093005Z-5", "20261215T093005Z-6", "20261215T093005Z-7", "20261215T093005Z-8",
          "20261215T093005Z-9", "20250101T000000Z"}) {
        writeFile(folder / (base + name), "old");
    }
    writeFile(folder / "state.json.damaged-notes.txt", "not a copy");
    writeFile(path, "[");
    makeStore().load();
    EXPECT_EQ(names(), (std::vector<std::string>{
                           "state.json.damaged-20261215T093005Z-10", "state.json.damaged-20261215T093005Z-8",
                           "state.json.damaged-20261215T093005Z-9", "state.json.damaged-notes.txt"}));

    // A clock that went back: the new copy sorts first but stays.
    clock->set(Date::fromUnix(1700000000));
    writeFile(path, "[");
    makeStore().load();
    EXPECT_EQ(names(), (std::vector<std::string>{
                           "state.json.damaged-20231114T221320Z", "state.json.damaged-20261215T093005Z-10",
                           "state.json.damaged-20261215T093005Z-9", "state.json.damaged-notes.txt"}));
}

TEST_F(FileStateStoreTest, FailedRenameKeepsTheOldFileAndLeavesNoTemporary) {
    fs::create_directories(path / "inside"); // a folder that a file can't replace
    try {
        makeStore().save(DaemonState::empty());
        ADD_FAILURE() << "the save did not fail";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::error_code(EISDIR, std::generic_category()));
    }
    EXPECT_TRUE(fs::is_directory(path / "inside"));
    EXPECT_EQ(names(), std::vector<std::string>{"state.json"});
}

TEST_F(FileStateStoreTest, TemporaryFileThatCantBeMadeIsAnIOError) {
    path = folder / std::string(230, 's'); // room for the name, not for ".tmp-<UUID>" after it
    writeFile(path, emptyStateBytes);
    DaemonState state;
    state.accessibilityGranted = true;
    try {
        makeStore().save(state);
        ADD_FAILURE() << "the save did not fail";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::error_code(EIO, std::generic_category()));
    }
    EXPECT_EQ(readFile(path), emptyStateBytes);
    EXPECT_EQ(names().size(), 1u);
}

// A write killed between making its temporary file and the rename leaves
// that file behind; the next store of the same file removes it, and nothing
// else.
TEST_F(FileStateStoreTest, OpeningRemovesTemporariesOfAKilledWrite) {
    writeFile(path, emptyStateBytes);
    for (int i = 0; i < 3; ++i) {
        writeFile(folder / ("state.json.tmp-" + Uuid::random().text()), "{\"half");
    }
    writeFile(folder / "state.json.tmp-mine", "kept");
    writeFile(folder / ("blocks.json.tmp-" + Uuid::random().text()), "kept");
    auto store = makeStore();
    EXPECT_EQ(names().size(), 3u);
    EXPECT_TRUE(fs::exists(folder / "state.json.tmp-mine"));
    EXPECT_EQ(store.load(), DaemonState::empty());
}

// Far over any real state: refused from its size, before any parsing, and
// kept aside as damaged.
TEST_F(FileStateStoreTest, AFileOverTheSizeCapIsMovedAsideUnparsed) {
    // A state that decodes, grown past the cap (with zero bytes, which no
    // reader gets to see).
    writeFile(path, emptyStateBytes);
    fs::resize_file(path, SalvagedState::maxBytes() + 1);
    EXPECT_EQ(makeStore().load(), std::nullopt);
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(names(), std::vector<std::string>{"state.json.damaged-20261215T093005Z"});
}

// One object of more members than any record of the state has is someone
// else's writing: set aside at once, however few values the file holds.
TEST_F(FileStateStoreTest, AnObjectOfThousandsOfMembersIsMovedAside) {
    const auto withMembers = [](std::size_t count) {
        std::string text = emptyStateBytes;
        text.pop_back(); // its closing brace
        for (std::size_t i = 0; i < count; ++i) {
            text += ",\"unknown" + std::to_string(i) + "\":0";
        }
        return text + "}";
    };
    writeFile(path, withMembers(100));
    EXPECT_TRUE(makeStore().load());
    writeFile(path, withMembers(SalvagedState::maxMembers + 1));
    EXPECT_EQ(makeStore().load(), std::nullopt);
    EXPECT_EQ(names(), std::vector<std::string>{"state.json.damaged-20261215T093005Z"});
}

// Nesting far deeper than the state's records ever do: set aside too.
TEST_F(FileStateStoreTest, NestingDozensOfLevelsDeepIsMovedAside) {
    std::string text = emptyStateBytes;
    text.pop_back();
    const auto depth = static_cast<std::size_t>(SalvagedState::maxDepth);
    writeFile(path,
              text + R"(,"unknown":)" + std::string(depth - 2, '[') + std::string(depth - 2, ']') + "}");
    EXPECT_TRUE(makeStore().load());
    writeFile(path, text + R"(,"unknown":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
    EXPECT_EQ(makeStore().load(), std::nullopt);
    EXPECT_EQ(names(), std::vector<std::string>{"state.json.damaged-20261215T093005Z"});
}

// A session of the largest block the blocks' limits allow, with that block
// also waiting on a schedule, survives a restart: the state's reader takes
// what the blocks' limits let through.
TEST_F(FileStateStoreTest, AStateAsLargeAsTheBlocksAllowReadsBack) {
    Block block;
    block.id = Uuid::random();
    block.name = "Import";
    block.isEnabled = true;
    Session session;
    session.id = Uuid::random();
    session.blockID = block.id;
    session.blockName = block.name;
    session.tier = Tier::firm;
    session.startedAt = stampMoment();
    session.endsAt = stampMoment() + 3600;
    for (std::size_t i = 0; i < BlocksLimits::maxSites; ++i) {
        std::string host = "host-" + std::to_string(i) + ".example";
        session.rules.hostRules.push_back(HostRule{host, false});
        block.websites.push_back(WebsiteRule{std::move(host), false});
    }
    DaemonState state = DaemonState::empty();
    state.activeSession = session;
    state.scheduledBlocks = {block};
    makeStore().save(state);
    const auto loaded = makeStore().load();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded == state);
    EXPECT_EQ(names(), std::vector<std::string>{"state.json"});
}

TEST_F(FileStateStoreTest, PurgeRemovesOnlyTheStateFile) {
    makeStore().save(DaemonState::empty());
    writeFile(folder / "state.json.damaged-20261215T093005Z", "x");
    makeStore().purge();
    EXPECT_EQ(names(), std::vector<std::string>{"state.json.damaged-20261215T093005Z"});

    fs::remove(folder / "state.json.damaged-20261215T093005Z");
    makeStore().save(DaemonState::empty());
    makeStore().purge();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_NO_THROW(makeStore().purge());
}

TEST_F(FileStateStoreTest, DaemonStartsFromASalvagedFile) {
    writeFile(path, R"({"schedules":5,"accessibilityGranted":true,"recentRecords":"x"})");
    auto store = std::make_shared<FileStateStore>(makeStore());
    Daemon daemon(clock, store, std::make_shared<FakeRandom>(), false, {}, nullptr, Calendar("UTC", 1));
    EXPECT_TRUE(daemon.state().accessibilityGranted);
    daemon.setAccessibility(false);
    EXPECT_EQ(readFile(path), emptyStateBytes);
}

TEST(FileStateStoreStamp, IsCompactUtc) {
    EXPECT_EQ(FileStateStore::damagedStamp(stampMoment() + 0.9), "20261215T093005Z");
}

} // namespace
} // namespace halvenmoor::testing
