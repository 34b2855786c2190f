#include "Halvenmoor/opens/TimedOpens.h"

#include <set>

#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/EnforcementPlan.h"

namespace halvenmoor {

TimedOpens::TimedOpens(Services services)
    : services_(std::move(services)), offeredUpTo_(services_.clock->now()) {}

OpenDecisions TimedOpens::decisions() const {
    return OpenDecisions(services_.blocks(), services_.presence(), services_.sessionRuns(),
                         services_.passes->store());
}

std::optional<Block> TimedOpens::block(const Uuid& id) const {
    for (const Block& block : services_.blocks()) {
        if (block.id == id) {
            return block;
        }
    }
    return std::nullopt;
}

std::optional<OpenState> TimedOpens::state(const Block& block, Date now) const {
    return decisions().state(block, now);
}

std::optional<OpenOffer> TimedOpens::offer(const std::optional<std::string>& blockName,
                                           const std::optional<std::string>& bundleID) const {
    return decisions().offer(blockName, bundleID, services_.clock->now());
}

bool TimedOpens::open(const Uuid& id) {
    const auto found = block(id);
    if (!found) {
        return false;
    }
    const Date now = services_.clock->now();
    const auto current = state(*found, now);
    if (!current || current->get<OpenState::Available>() == nullptr) {
        return false;
    }
    return services_.passes->store().grant(*found, now);
}

void TimedOpens::close(const Uuid& block) {
    services_.passes->close(block);
}

std::optional<OpenPass> TimedOpens::firstPass(Date now) const {
    return decisions().firstPass(now);
}

bool TimedOpens::passRuns() const {
    return !services_.passes->store().usage().empty() && firstPass(services_.clock->now()).has_value();
}

std::optional<int> TimedOpens::opensLeft(const std::string& blockName) const {
    if (services_.sessionRuns()) {
        return std::nullopt;
    }
    const OpenDecisions decided = decisions();
    for (const Block& block : services_.blocks()) {
        if (block.isEnabled && block.name == blockName && block.openLimit && decided.placeApplies(block)) {
            const auto left = services_.passes->store().remaining(block, services_.clock->now());
            return left ? std::optional<int>(static_cast<int>(*left)) : std::nullopt;
        }
    }
    return std::nullopt;
}

void TimedOpens::pageBlocked(const std::string& blockName) {
    if (auto offered = offer(blockName, std::nullopt)) {
        services_.offer(std::move(*offered));
    }
}

void TimedOpens::offerForClosedApp(const DaemonState& state) {
    const auto event = newestAppEvent(state, offeredUpTo_);
    if (!event) {
        return;
    }
    offeredUpTo_ = event->at;
    if (auto offered = offer(std::nullopt, event->identifier)) {
        services_.offer(std::move(*offered));
    }
}

void TimedOpens::passEnding(const Uuid& id) {
    const auto found = block(id);
    if (!found || !found->isEnabled || !decisions().placeApplies(*found)) {
        return;
    }
    services_.announceEnding(
        localized(QStringLiteral("%@ closes in 1 minute"), {QString::fromStdString(found->name)}),
        localized(QStringLiteral("Save what you are doing. Its apps and tabs will close.")));
}

void TimedOpens::tick() {
    services_.passes->store().tick(services_.clock->now());
}

void TimedOpens::keepOnly(const std::vector<Block>& blocks) {
    std::set<Uuid> ids;
    for (const Block& block : blocks) {
        ids.insert(block.id);
    }
    services_.passes->store().prune(ids);
}

} // namespace halvenmoor
