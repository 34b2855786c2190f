#pragma once

// Fakes for the daemon's collaborators and a fixture that builds a daemon
// over them: the shared clock, memory store and random source
// (tests/support), a scanner with a fixed process list, and enforcers that
// record what they were sent.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Crypto.h"
#include "daemon/Daemon.h"
#include "tests/daemon/TestBlocks.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeRandom.h"
#include "tests/support/MemoryStateStore.h"

namespace halvenmoor::testing {

class FakeScanner final : public ProcessScanner {
  public:
    std::vector<RunningApp> scan() override {
        ++scans;
        return running;
    }
    void terminate(std::int32_t pid) override { terminated.push_back(pid); }
    std::optional<std::uint32_t> uid(std::int32_t pid) override {
        const auto found = owners.find(pid);
        return found == owners.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
    }

    std::vector<RunningApp> running;
    std::map<std::int32_t, std::uint32_t> owners;
    std::vector<std::int32_t> terminated;
    int scans = 0;
};

class RecordingEnforcer final : public Enforcer {
  public:
    explicit RecordingEnforcer(EnforcerKind kind) : kind_(kind) {}
    EnforcerKind kind() const override { return kind_; }
    void apply(const EnforcementPayload& payload) override {
        received.push_back(payload);
        if (onApply) {
            // One shot, so a test's callback can't recurse through broadcasts.
            auto callback = std::exchange(onApply, nullptr);
            callback();
        }
    }
    void promptAccessibility() override { ++prompts; }

    std::vector<EnforcementPayload> received;
    std::function<void()> onApply;
    int prompts = 0;

  private:
    EnforcerKind kind_;
};

inline StartSessionRequest request(Block block, Tier tier, double duration) {
    return StartSessionRequest{std::move(block), tier, duration};
}

class DaemonFixture : public ::testing::Test {
  protected:
    std::unique_ptr<Daemon> makeDaemon(bool guardAvailable = false) {
        return std::make_unique<Daemon>(clock, store, random, guardAvailable, protectedPaths, scanner,
                                        Calendar("UTC", 1));
    }

    // A daemon with a filter enforcer registered, as the app runs it.
    void SetUp() override {
        daemon = makeDaemon();
        filter = std::make_shared<RecordingEnforcer>(EnforcerKind::filter);
        daemon->registerEnforcer(filter);
    }

    // Starts a session and forgets what the collaborators saw so far.
    Session start(Tier tier, double duration, Block block = makeBlock("Focus"),
                  std::optional<std::uint32_t> owner = 501) {
        Session session = daemon->startSession(request(std::move(block), tier, duration), owner);
        resetCounts();
        return session;
    }

    void resetCounts() {
        store->resetSaves();
        filter->received.clear();
        scanner->scans = 0;
        scanner->terminated.clear();
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<FakeRandom> random = std::make_shared<FakeRandom>();
    std::shared_ptr<FakeScanner> scanner = std::make_shared<FakeScanner>();
    std::vector<std::string> protectedPaths{"/opt/halvenmoor"};
    std::unique_ptr<Daemon> daemon;
    std::shared_ptr<RecordingEnforcer> filter;
};

} // namespace halvenmoor::testing
