#pragma once

// Kills a real child process at random moments while it opens a store over a
// damaged file, round after round, and lets the test look at what each kill
// left. The child reports on a pipe just before it opens the store ('o') and
// once the open is done ('d'), then waits to be killed; the first rounds run
// to the end and measure how long an open takes (their median, since a disk
// is sometimes slow), and every later kill falls at a random moment from 0 to
// half as long again.
//
// The number of rounds is HALVENMOOR_KILL_ROUNDS, or the test's own count;
// run with some hundreds when changing how damaged files are replaced.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace halvenmoor::testing {

// A child that opens a store: its pid and the read end of its reports.
struct OpeningChild {
    pid_t pid = -1;
    int reports = -1;
};

inline constexpr char aboutToOpen = 'o';
inline constexpr char openDone = 'd';

inline int killRounds(int fallback) {
    const char* text = std::getenv("HALVENMOOR_KILL_ROUNDS");
    const int wanted = text != nullptr ? std::atoi(text) : 0;
    return wanted > 0 ? wanted : fallback;
}

// Reports one step on `fd`; a child whose parent has gone ends.
inline void reportStep(int fd, char step) {
    if (::write(fd, &step, 1) != 1) {
        ::_exit(3);
    }
}

// A forked copy of the test program that runs `open` and waits to be killed.
// Only for test programs without threads of their own (no Qt).
inline OpeningChild forkOpening(const std::function<void()>& open) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(pipe[0]);
        reportStep(pipe[1], aboutToOpen);
        open();
        reportStep(pipe[1], openDone);
        for (;;) {
            ::pause();
        }
    }
    ::close(pipe[1]);
    if (child < 0) {
        ::close(pipe[0]);
        ADD_FAILURE() << "no child";
        return {};
    }
    return {child, pipe[0]};
}

struct KillTally {
    int rounds = 0;
    int killedWhileOpening = 0; // the child had not reported its open done
    std::chrono::microseconds span{0};
    unsigned seed = 0;
};

// Each round: `prepare` puts the damaged file in place, `start` starts a
// child, the child is killed, and `check` looks at what it left. Stops at
// the first round with a failure.
inline KillTally killWhileOpening(int rounds, const std::function<void()>& prepare,
                                  const std::function<OpeningChild()>& start,
                                  const std::function<void()>& check) {
    constexpr int measured = 5;
    KillTally tally;
    tally.seed = std::random_device{}();
    std::mt19937 random(tally.seed);
    std::vector<std::chrono::microseconds> opens;
    for (int round = 0; round < measured + rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(tally.seed));
        prepare();
        const OpeningChild child = start();
        if (child.pid <= 0) {
            return tally;
        }
        char step = 0;
        if (::read(child.reports, &step, 1) != 1 || step != aboutToOpen) {
            ADD_FAILURE() << "the child did not start opening";
        }
        const auto opening = std::chrono::steady_clock::now();
        if (round < measured) {
            // Let it finish, to learn how long an open takes.
            if (::read(child.reports, &step, 1) != 1 || step != openDone) {
                ADD_FAILURE() << "the child did not finish opening";
            }
            opens.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - opening));
            std::sort(opens.begin(), opens.end());
            const auto median = opens[opens.size() / 2];
            tally.span = median + median / 2 + std::chrono::microseconds(200);
        } else {
            std::uniform_int_distribution<long> delay(0, tally.span.count());
            std::this_thread::sleep_until(opening + std::chrono::microseconds(delay(random)));
        }
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        if (!WIFSIGNALED(status)) {
            ADD_FAILURE() << "the child ended by itself: " << status;
        }
        if (round >= measured) {
            ++tally.rounds;
            bool done = false;
            while (::read(child.reports, &step, 1) == 1) {
                done = done || step == openDone;
            }
            tally.killedWhileOpening += done ? 0 : 1;
        }
        ::close(child.reports);
        check();
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    std::cout << "[ kill test ] " << tally.rounds << " kills at random moments within " << tally.span.count()
              << " us of opening, " << tally.killedWhileOpening << " before the open was done, seed "
              << tally.seed << "\n";
    return tally;
}

// A store over a damaged file, for killOverDamagedFile.
struct DamagedStore {
    std::filesystem::path file; // the store's file, alone in its folder
    std::string damaged;        // its damaged bytes, put in place every round
    std::function<void()> open; // opens the store, in the child
    // Whether the bytes are what the store writes in the damaged file's place.
    std::function<bool(const std::string& bytes)> isSalvaged;
    // Opens the store again, after a kill, and expects what was salvaged.
    std::function<void()> reopen;
};

// Kills a child while it opens `store` over its damaged file. After every
// kill the file is there (it is never missing), holding the damaged bytes or
// what was salvaged from them; a new open finds what was salvaged, a damaged
// copy holds the old bytes, and no temporary file is left.
inline KillTally killOverDamagedFile(int rounds, const DamagedStore& store,
                                     const std::function<OpeningChild()>& start = {}) {
    const std::filesystem::path folder = store.file.parent_path();
    const std::string name = store.file.filename().string();
    const auto prepare = [&] {
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::filesystem::remove_all(entry.path());
        }
        std::ofstream(store.file, std::ios::binary) << store.damaged;
    };
    const auto check = [&] {
        struct stat info {};
        ASSERT_EQ(::lstat(store.file.c_str(), &info), 0) << name << " is missing after a kill";
        const std::string bytes = fileContents(store.file);
        EXPECT_TRUE(bytes == store.damaged || store.isSalvaged(bytes)) << name << " holds " << bytes;
        store.reopen();
        int copies = 0;
        for (const std::string& entry : folderNames(folder)) {
            if (entry == name) {
                continue;
            }
            EXPECT_TRUE(entry.starts_with(name + ".damaged-")) << "left behind: " << entry;
            copies += fileContents(folder / entry) == store.damaged ? 1 : 0;
        }
        EXPECT_EQ(copies, 1) << "one damaged copy holds the old bytes";
        EXPECT_TRUE(store.isSalvaged(fileContents(store.file)));
    };
    return killWhileOpening(
        rounds, prepare, start ? start : [&] { return forkOpening(store.open); }, check);
}

} // namespace halvenmoor::testing
