#include "platform/LinuxProcessSignaller.h"

#include <memory>

#include "PlatformTestSupport.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::signalBit;
using testing::TempFolder;

class LinuxProcessSignallerTest : public ::testing::Test {
  protected:
    ProcessIdentity identityOf(const Child& child) const {
        const auto start = table.startTime(child.pid());
        EXPECT_TRUE(start);
        return {child.pid(), start.value_or(0)};
    }

    TempFolder folder;
    std::filesystem::path program = folder.copyProgram(testing::sleepProgram(), "halvenmoor-sleep");
    ProcProcessTable table;
    LinuxProcessSignaller signaller;
};

TEST_F(LinuxProcessSignallerTest, APoliteProcessEndsOnTerm) {
    Child child(program, {"30"});
    EXPECT_TRUE(signaller.terminate(identityOf(child)));
    EXPECT_EQ(child.waitForSignal(), SIGTERM);
}

TEST_F(LinuxProcessSignallerTest, AProcessThatIgnoresTermIsKilledAfterTwoSeconds) {
    Child child(program, {"30"}, /*blockTerm=*/true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(signaller.terminate(identityOf(child)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms); // returns right after the TERM
    EXPECT_NE(child.pendingSignals() & signalBit(SIGTERM), 0u);
    EXPECT_EQ(child.waitForSignal(), SIGKILL);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);
}

TEST_F(LinuxProcessSignallerTest, AnIdentityThatNoLongerMatchesIsNeverSignalled) {
    // TERM stays pending in this child, so a signal sent shows in its mask.
    Child child(program, {"30"}, /*blockTerm=*/true);
    const ProcessIdentity real = identityOf(child);
    const ProcessIdentity reused{real.pid, real.startTime + 1};

    EXPECT_FALSE(signaller.terminate(reused));
    EXPECT_FALSE(signaller.signal(reused, SIGTERM));
    EXPECT_EQ(child.pendingSignals() & signalBit(SIGTERM), 0u);

    EXPECT_TRUE(signaller.signal(real, SIGTERM));
    EXPECT_NE(child.pendingSignals() & signalBit(SIGTERM), 0u);
    EXPECT_FALSE(child.hasEnded());
}

TEST_F(LinuxProcessSignallerTest, AProcessThatIsGoneGetsNothing) {
    Child child(program, {"30"});
    const ProcessIdentity identity = identityOf(child);
    ::kill(child.pid(), SIGKILL);
    child.waitForSignal();
    EXPECT_FALSE(signaller.terminate(identity));
    EXPECT_FALSE(signaller.signal(identity, SIGTERM));
}

TEST_F(LinuxProcessSignallerTest, PidsThatNameGroupsAreRefused) {
    // Signal 0 only asks whether sending would work, so a fault here harms nothing.
    for (const std::int32_t pid : {0, -1}) {
        EXPECT_FALSE(signaller.signal({pid, 0}, 0)) << pid;
    }
}

TEST_F(LinuxProcessSignallerTest, DestroyingItDropsTheWaitingKillWithoutBlocking) {
    Child child(program, {"30"}, /*blockTerm=*/true);
    auto own = std::make_unique<LinuxProcessSignaller>();
    ASSERT_TRUE(own->terminate(identityOf(child)));
    const auto start = std::chrono::steady_clock::now();
    own.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_FALSE(child.hasEnded());
}

} // namespace
} // namespace halvenmoor
