#pragma once

// A gentle session of a block, written where the daemon finds it when the
// app starts: the real app's end-to-end tests and benchmarks start with one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "HalvenmoorCore/web/RuleCompiler.h"

namespace halvenmoor::testing {

// Writes `state.json` at `path` with a session of `block` that began now and
// runs for `seconds`; the error when it can't be written.
inline std::optional<WriteFailure> writeRunningSession(const Block& block, double seconds,
                                                       const std::filesystem::path& path) {
    Session session;
    session.id = Uuid::random();
    session.blockID = block.id;
    session.blockName = block.name;
    session.tier = Tier::gentle;
    session.startedAt = Date::now();
    session.endsAt = session.startedAt + seconds;
    session.rules = RuleCompiler::compile(block, Tier::gentle);
    session.ownerUID = static_cast<std::uint32_t>(::getuid());
    DaemonState state;
    state.activeSession = session;
    return writeSecurely(writeJson(toJson(state, JsonCodec::iso())), path);
}

} // namespace halvenmoor::testing
