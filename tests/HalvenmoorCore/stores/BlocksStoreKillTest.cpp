// A process killed at any moment while saving blocks leaves blocks.json
// whole: either what it last finished writing or what it was writing, never
// a mix, and the next start removes whatever temporary file it left.
//
// The number of rounds is HALVENMOOR_KILL_ROUNDS (default 50); run with 500
// or more when changing how files are saved.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/stores/BlocksFile.h"
#include "HalvenmoorCore/stores/BlocksStore.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::fileContents;
using testing::folderNames;
using testing::TempFolder;

constexpr int slots = 3;

Uuid slotID(int slot) {
    return Uuid::parse("00000000-0000-4000-8000-00000000000" + std::to_string(slot)).value();
}

// The block of a slot as save `version` writes it; its size varies so that
// writes take more or less than one page.
Block slotBlock(int slot, long version) {
    Block block;
    block.id = slotID(slot);
    block.name = "Slot " + std::to_string(slot) + " version " + std::to_string(version);
    block.icon = "block-study";
    const long sites = (version % 97 + 97) % 97 * 3;
    for (long i = 0; i < sites; ++i) {
        block.websites.push_back(WebsiteRule{
            "site-" + std::to_string(version) + "-" + std::to_string(i) + ".example", i % 5 == 0});
    }
    block.isEnabled = version % 2 == 0;
    return block;
}

// All blocks after save `n`: save n changes slot n mod 3, so each slot holds
// the last version that fell on it.
std::vector<Block> stateAfter(long n) {
    std::vector<Block> blocks;
    for (int slot = 0; slot < slots; ++slot) {
        const long back = ((n - slot) % slots + slots) % slots;
        blocks.push_back(slotBlock(slot, n - back));
    }
    return blocks;
}

BlocksStore::Services services() {
    return {.domains = [](PresetID) { return std::vector<std::string>{}; }};
}

// The child: saves n, n+1, ... through the store and reports each finished
// save on the pipe, until it is killed.
[[noreturn]] void saveForever(const std::filesystem::path& folder, long next, int report) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    BlocksStore store(folder, services());
    for (;; ++next) {
        store.save(slotBlock(static_cast<int>(next % slots), next), false, false);
        if (::write(report, &next, sizeof next) != sizeof next) {
            ::_exit(3);
        }
    }
}

int rounds() {
    const char* text = std::getenv("HALVENMOOR_KILL_ROUNDS");
    const int wanted = text != nullptr ? std::atoi(text) : 0;
    return wanted > 0 ? wanted : 50;
}

TEST(BlocksStoreKillTest, AKilledSaveLeavesTheLastOrTheNextBlocksWhole) {
    TempFolder folder;
    {
        // Save 0 through the store as well, so every round starts from a
        // known state.
        BlocksStore first(folder.path(), services());
        first.setBlocks(stateAfter(0));
        ASSERT_TRUE(first.save(stateAfter(0)[0], false, false));
        ASSERT_EQ(BlocksFile::readBytes(fileContents(folder / "blocks.json"))->blocks, stateAfter(0));
    }
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // From nothing up to several saves: each syncs the file and its folder,
    // some milliseconds each on a disk.
    std::uniform_int_distribution<int> delay(0, 120000);
    long finished = 0; // the last save the child reported done
    int killedMidWrite = 0;
    int heldUnreported = 0; // the file held a save the child was killed before reporting
    const int total = rounds();
    for (int round = 0; round < total; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            saveForever(folder.path(), finished + 1, pipe[1]);
        }
        ::close(pipe[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        long reported = 0;
        while (::read(pipe[0], &reported, sizeof reported) == sizeof reported) {
            ASSERT_EQ(reported, finished + 1) << "saves are reported in order";
            finished = reported;
        }
        ::close(pipe[0]);

        const auto read = BlocksFile::readBytes(fileContents(folder / "blocks.json"));
        ASSERT_TRUE(read) << "blocks.json is not a whole file";
        ASSERT_FALSE(read->lossy);
        const bool last = read->blocks == stateAfter(finished);
        const bool next = read->blocks == stateAfter(finished + 1);
        ASSERT_TRUE(last || next) << "blocks.json holds neither the last finished save (" << finished
                                  << ") nor the one after it";
        heldUnreported += next && !last ? 1 : 0;
        for (const auto& name : folderNames(folder.path())) {
            killedMidWrite += name.find(".tmp-") != std::string::npos ? 1 : 0;
        }
        // The next start removes a temporary file a killed write left.
        const BlocksStore reopened(folder.path(), services());
        EXPECT_EQ(reopened.blocks(), read->blocks);
        EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"blocks.json"});
    }
    std::cout << "[ kill test ] " << total << " rounds, " << finished << " saves finished, " << killedMidWrite
              << " kills left a temporary file, " << heldUnreported
              << " found the unreported save in place, seed " << seed << "\n";
}

} // namespace
} // namespace halvenmoor
