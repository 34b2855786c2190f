// The blocks' limits and the reading of a blocks file the reader can't take
// whole. An edit just under a limit is saved and reads back after a restart;
// one just over it is refused whole, with the room that was left; a file that
// can't be read whole keeps what can be read in force and is never emptied.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/stores/BlocksFile.h"
#include "HalvenmoorCore/stores/BlocksStore.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/JsonText.h"
#include "tests/support/StoreServices.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::fileContents;
using testing::folderNames;
using testing::TempFolder;

const Date farAway = Date::fromUnix(4102444800); // 2100

BlocksStore::Services limitServices() {
    return {.domains = [](PresetID) { return std::vector<std::string>{}; },
            .now = testing::stamp,
            .pause = testing::noPause};
}

Block namedBlock(std::string name) {
    Block block;
    block.id = Uuid::random();
    block.name = std::move(name);
    return block;
}

// A block as an import makes one, on and locked until 2100.
Block importBlock(std::size_t sites) {
    Block block = namedBlock("Import");
    block.isEnabled = true;
    block.lock = BlockLock::timer(farAway);
    block.websites.reserve(sites);
    for (std::size_t i = 0; i < sites; ++i) {
        block.websites.push_back(WebsiteRule{"host-" + std::to_string(i) + ".example", false});
    }
    return block;
}

// A "url:" entry of `length` characters, different for each `n`.
std::string urlEntry(std::size_t n, std::size_t length) {
    std::string entry = "url:" + std::to_string(n) + "-";
    entry.resize(length, 'a');
    return entry;
}

std::size_t blocksCopies(const TempFolder& folder) {
    std::size_t copies = 0;
    for (const auto& name : folderNames(folder.path())) {
        copies += name.starts_with("blocks.json.damaged-") ? 1 : 0;
    }
    return copies;
}

// Blocks of every shape the file holds, with text the writer escapes.
std::vector<Block> variedBlocks() {
    Block plain = namedBlock("Plain");
    Block escaped = namedBlock("Quote \" back\\slash \x01 and \xff bad");
    escaped.websites = {{"example.com/news/today", false},
                        {"url:a\"b\\c\td", false},
                        {"search:ночь", true},
                        {"word:\xf0\x9f\x98\x80 smile", false},
                        {"bad\xc3", true}};
    escaped.apps = {{"org.example.App", "Example", "/usr/share/applications/example.desktop"},
                    {"org.example.Two", "Two/Three", std::nullopt}};
    escaped.presets = {PresetID::adult, PresetID::social};
    escaped.lock = BlockLock::timeRange({9, 0}, {17, 30}, {Weekday::monday, Weekday::friday});
    escaped.openLimit = OpenLimit{3, 5};
    Block located = namedBlock("Places");
    located.websites = {{"a.b", false}};
    located.lock = BlockLock::location(PlaceMode::except, {Uuid::random(), Uuid::random()});
    Block locked = importBlock(50);
    locked.websites.push_back({"exception.example", true});
    return {plain, escaped, located, locked};
}

TEST(BlocksFootprintTest, IsWhatTheFileTakes) {
    const std::vector<Block> all = variedBlocks();
    for (std::size_t count = 0; count <= all.size(); ++count) {
        const std::vector<Block> blocks(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
        const std::string text = BlocksFile::encode(blocks);
        const BlocksFootprint footprint = BlocksFile::footprint(blocks);
        EXPECT_EQ(footprint.bytes, text.size()) << count;
        EXPECT_EQ(footprint.values, jsonValueCount(parseJson(text))) << count;
        std::size_t sites = 0;
        for (const Block& block : blocks) {
            sites += block.websites.size();
        }
        EXPECT_EQ(footprint.sites, sites) << count;
    }
}

// Values leave room in bytes at a dozen bytes each: no shape of blocks holds
// more values for its bytes.
TEST(BlocksFootprintTest, EveryValueTakesADozenBytes) {
    std::vector<Block> empties(200, namedBlock(""));
    Block days = namedBlock("");
    days.lock = BlockLock::timeRange({0, 0}, {1, 0},
                                     {Weekday::sunday, Weekday::monday, Weekday::tuesday, Weekday::wednesday,
                                      Weekday::thursday, Weekday::friday, Weekday::saturday});
    days.presets = {PresetID::adult, PresetID::social, PresetID::video, PresetID::news, PresetID::games};
    Block shortSites = namedBlock("");
    for (int i = 0; i < 1000; ++i) {
        shortSites.websites.push_back({"", i % 2 == 0});
        shortSites.apps.push_back({"", "", std::nullopt});
    }
    Block places = namedBlock("");
    std::set<Uuid> ids;
    for (int i = 0; i < 500; ++i) {
        ids.insert(Uuid::random());
    }
    places.lock = BlockLock::location(PlaceMode::only, ids);
    for (const auto& blocks : {empties, std::vector<Block>(100, days), std::vector<Block>{shortSites},
                               std::vector<Block>{places}, variedBlocks()}) {
        const BlocksFootprint footprint = BlocksFile::footprint(blocks);
        EXPECT_LE(footprint.values * BlocksLimits::bytesPerValue, footprint.bytes);
    }
}

// The writer's last guard holds every limit the reader holds: blocks the
// reader would refuse are never written, whatever let them grow so far.
// (Blocks at the limits are written: see the tests below.)
TEST(BlocksFileTest, TheWriterRefusesWhatTheReaderWouldRefuse) {
    const std::size_t perBlock = BlocksFile::footprint(Block{}).values;
    // The array and its blocks: one value more than the reader takes.
    const std::vector<Block> manyValues(BlocksFile::readLimits().maxValues / perBlock + 1);
    ASSERT_GT(1 + manyValues.size() * perBlock, BlocksFile::readLimits().maxValues);
    EXPECT_THROW(BlocksFile::encodeReadable(manyValues), JsonError);

    Block large = namedBlock("Large");
    const std::size_t entries = 16;
    for (std::size_t i = 0; i < entries; ++i) {
        large.websites.push_back({urlEntry(i, BlocksLimits::readBytes / entries), false});
    }
    ASSERT_GT(BlocksFile::footprint(large).bytes, BlocksLimits::readBytes);
    EXPECT_THROW(BlocksFile::encodeReadable({large}), JsonError);
}

class BlocksLimitsTest : public ::testing::Test {
  protected:
    void writeFile(const std::vector<Block>& blocks) {
        folder.write("blocks.json", BlocksFile::encode(blocks));
    }

    // A restart reads every block back as it was, locks included, whole.
    void expectRestartKeeps(const std::vector<Block>& blocks) {
        BlocksStore again(folder.path(), limitServices());
        EXPECT_FALSE(again.held());
        EXPECT_FALSE(again.damagedFileKept());
        EXPECT_TRUE(again.blocks() == blocks);
    }

    TempFolder folder;
};

TEST_F(BlocksLimitsTest, SitesJustUnderTheLimitAreSavedAndOneMoreIsRefusedWhole) {
    const std::vector<Block> stored{importBlock(BlocksLimits::maxSites - 10), namedBlock("Other")};
    writeFile(stored);
    BlocksStore store(folder.path(), limitServices());
    ASSERT_TRUE(store.blocks() == stored);

    Block over = stored[0];
    for (std::size_t i = 0; i < 11; ++i) {
        over.websites.push_back({"more-" + std::to_string(i) + ".example", false});
    }
    EXPECT_EQ(store.overflow(over),
              (BlocksOverflow{BlocksOverflow::Limit::sites, BlocksLimits::maxSites, 10}));
    EXPECT_FALSE(store.save(over, true, true));
    EXPECT_TRUE(store.blocks() == stored);
    expectRestartKeeps(stored);

    Block just = over;
    just.websites.pop_back();
    EXPECT_FALSE(store.overflow(just));
    ASSERT_TRUE(store.save(just, true, true));
    EXPECT_FALSE(store.saveFailed());
    expectRestartKeeps({just, stored[1]});

    // Full, another block can't take a site either; shrinking is allowed.
    Block other = stored[1];
    other.websites.push_back({"one.example", false});
    EXPECT_EQ(store.overflow(other),
              (BlocksOverflow{BlocksOverflow::Limit::sites, BlocksLimits::maxSites, 0}));
    Block fewer = just;
    fewer.websites.resize(10);
    EXPECT_FALSE(store.overflow(fewer));
}

TEST_F(BlocksLimitsTest, BytesJustUnderTheLimitAreSavedAndOneMoreIsRefusedWhole) {
    // Long entries fill the file long before the sites run out.
    Block full = namedBlock("Addresses");
    full.isEnabled = true;
    full.lock = BlockLock::restart("boot");
    full.websites.push_back({urlEntry(0, 4000), false});
    const std::size_t base = BlocksFile::footprint(std::vector<Block>{full}).bytes;
    full.websites.push_back({urlEntry(1, 4000), false});
    const std::size_t perEntry = BlocksFile::footprint(std::vector<Block>{full}).bytes - base;
    while (base + (full.websites.size() + 2) * perEntry < BlocksLimits::maxBytes) {
        full.websites.push_back({urlEntry(full.websites.size(), 4000), false});
    }
    const std::vector<Block> stored{full};
    writeFile(stored);
    BlocksStore store(folder.path(), limitServices());
    const std::size_t room = BlocksLimits::maxBytes - BlocksFile::footprint(stored).bytes;
    ASSERT_GT(room, perEntry);

    // An entry of n characters adds n and a fixed share.
    Block probe = full;
    probe.websites.push_back({urlEntry(1, 100), false});
    const std::size_t fixed =
        BlocksFile::footprint(std::vector<Block>{probe}).bytes - BlocksFile::footprint(stored).bytes - 100;
    Block exact = full;
    exact.websites.push_back({urlEntry(full.websites.size(), room - perEntry - fixed), false});
    exact.websites.push_back({urlEntry(full.websites.size() + 1, 4000), false});
    ASSERT_EQ(BlocksFile::footprint(std::vector<Block>{exact}).bytes, BlocksLimits::maxBytes);
    Block over = exact;
    over.websites.back().pattern += "a";

    EXPECT_EQ(store.overflow(over),
              (BlocksOverflow{BlocksOverflow::Limit::bytes, BlocksLimits::maxBytes, room}));
    EXPECT_FALSE(store.save(over, true, true));
    expectRestartKeeps(stored);

    EXPECT_FALSE(store.overflow(exact));
    ASSERT_TRUE(store.save(exact, true, true));
    EXPECT_EQ(std::filesystem::file_size(folder / "blocks.json"), BlocksLimits::maxBytes);
    expectRestartKeeps({exact});
}

// Tens of thousands of blocks meet the limit of the file's values before its
// bytes: refused as the file's size, with the room the values leave.
TEST_F(BlocksLimitsTest, BlocksByTheTensOfThousandsMeetTheValuesBeforeTheBytes) {
    const std::size_t perBlock = BlocksFile::footprint(Block{}).values;
    std::vector<Block> stored(BlocksLimits::maxValues / perBlock - 1);
    for (Block& block : stored) {
        block.id = Uuid::random();
    }
    stored.front().lock = BlockLock::timer(farAway);
    stored.front().isEnabled = true;
    stored.front().websites = {{"one.example", false}};
    writeFile(stored);
    BlocksStore store(folder.path(), limitServices());
    const BlocksFootprint now = BlocksFile::footprint(stored);
    ASSERT_LT(now.bytes, BlocksLimits::maxBytes);
    ASSERT_GT(now.values + 2 * perBlock, BlocksLimits::maxValues);
    Block more;
    more.id = Uuid::random();
    const std::size_t room = (BlocksLimits::maxValues - now.values) * BlocksLimits::bytesPerValue;
    Block twice = more;
    twice.apps.assign(perBlock, AppRule{});
    EXPECT_EQ(store.overflow(twice),
              (BlocksOverflow{BlocksOverflow::Limit::bytes, BlocksLimits::maxBytes, room}));
    EXPECT_FALSE(store.save(twice, true, true));
    // One more block still fits.
    ASSERT_LE(now.values + perBlock, BlocksLimits::maxValues);
    ASSERT_TRUE(store.save(more, true, true));
    stored.push_back(more);
    expectRestartKeeps(stored);
}

TEST_F(BlocksLimitsTest, AFileWrittenPastTheLimitsStillReadsAndCanOnlyShrink) {
    // As a copy without the limits could have left it.
    const std::vector<Block> stored{importBlock(BlocksLimits::maxSites + 1000)};
    writeFile(stored);
    BlocksStore store(folder.path(), limitServices());
    ASSERT_FALSE(store.held());
    ASSERT_TRUE(store.blocks() == stored);
    Block off = stored[0];
    off.isEnabled = false;
    EXPECT_FALSE(store.overflow(off)) << "switching it off grows nothing";
    Block grown = stored[0];
    grown.websites.push_back({"one-more.example", false});
    EXPECT_EQ(store.overflow(grown),
              (BlocksOverflow{BlocksOverflow::Limit::sites, BlocksLimits::maxSites, 0}));
}

struct UnreadableCase {
    const char* what;
    std::string text;
    std::vector<std::string> kept; // the names of the blocks kept in force
};

// A file the reader can't take whole may hold a lock: what can be read of
// it is kept in force, the file stays as it is, and nothing can be changed
// until the user chooses to go on with what could be read.
TEST_F(BlocksLimitsTest, AFileTheReaderCantTakeIsHeldAsItIs) {
    Block first = namedBlock("First");
    first.websites = {{"first.example", false}};
    Block locked = importBlock(3);
    Block third = namedBlock("Third");
    const std::string whole = BlocksFile::encode({first, locked, third});
    const std::string lockedText = BlocksFile::encode({locked});
    const std::string lockedRecord = lockedText.substr(1, lockedText.size() - 2);
    std::string badByte = whole;
    badByte.replace(badByte.find("host-1.example"), 1, "\xff");
    std::string manyValues = "[";
    for (std::size_t i = 0; i <= BlocksLimits::readValues; ++i) {
        manyValues += "0,";
    }
    manyValues += lockedRecord + "]";

    const std::vector<UnreadableCase> cases{
        {"cut short", whole.substr(0, whole.find("Third")), {"First", "Import"}},
        {"not UTF-8 in a site", badByte, {"First", "Import", "Third"}},
        {"a broken record",
         "[" + BlocksFile::encode({first}).substr(1, BlocksFile::encode({first}).size() - 2) +
             R"(, {"id": "x", "lock": {"timer": ::}}, )" + lockedRecord + "]",
         {"First", "Import"}},
        {"text after the array", whole + " and more", {"First", "Import", "Third"}},
        {"more values than the reader takes", manyValues, {"Import"}},
        {"larger than the reader takes", "[" + std::string(BlocksLimits::readBytes, ' ') + "]", {}},
        {"not JSON at all", "lock everything", {}},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder own;
        own.write("blocks.json", c.text);
        std::vector<Block> kept;
        {
            BlocksStore store(own.path(), limitServices());
            EXPECT_TRUE(store.held());
            EXPECT_TRUE(store.damagedFileKept());
            std::vector<std::string> names;
            for (const Block& block : store.blocks()) {
                names.push_back(block.name);
            }
            EXPECT_EQ(names, c.kept);
            kept = store.blocks();
            for (const Block& block : kept) {
                if (block.name == "Import") {
                    EXPECT_EQ(block.lock, BlockLock::timer(farAway));
                    EXPECT_TRUE(block.isEnabled);
                }
            }
            Block added = namedBlock("Added");
            added.websites = {{"added.example", false}};
            EXPECT_FALSE(store.save(added, true, true));
            if (!kept.empty()) {
                store.remove(kept.front().id);
            }
            EXPECT_TRUE(store.blocks() == kept);
        }
        EXPECT_EQ(fileContents(own / "blocks.json"), c.text) << "never written";
        EXPECT_EQ(folderNames(own.path()), std::vector<std::string>{"blocks.json"});

        // A restart, or the agent taking over, reads the same file again.
        BlocksStore again(own.path(), limitServices());
        EXPECT_TRUE(again.held());
        EXPECT_TRUE(again.blocks() == kept);

        // The user's choice: what could be read replaces the file, which is
        // kept as a damaged copy, and the blocks can change again.
        ASSERT_TRUE(again.keepReadableBlocks());
        EXPECT_FALSE(again.held());
        EXPECT_EQ(blocksCopies(own), 1u);
        const auto written = BlocksFile::readBytes(fileContents(own / "blocks.json"));
        ASSERT_TRUE(written);
        EXPECT_TRUE(written->blocks == kept);
        Block added = namedBlock("Added");
        added.websites = {{"added.example", false}};
        EXPECT_TRUE(again.save(added, true, true));
        kept.push_back(added);
        BlocksStore settled(own.path(), limitServices());
        EXPECT_FALSE(settled.held());
        EXPECT_TRUE(settled.blocks() == kept);
    }
}

TEST_F(BlocksLimitsTest, AFileThatCantBeReadAtAllIsHeldWithNothingInForce) {
    // A folder where the file should be: every read fails.
    std::filesystem::create_directories(folder / "blocks.json");
    BlocksStore store(folder.path(), limitServices());
    EXPECT_TRUE(store.held());
    EXPECT_TRUE(store.blocks().empty());
    EXPECT_FALSE(store.save(namedBlock("Added"), true, true));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "blocks.json"));
}

} // namespace
} // namespace halvenmoor
