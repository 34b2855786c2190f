#include "Halvenmoor/notch/NotchMode.h"

namespace halvenmoor {

namespace {

QString pulseID(const NotchPulse& pulse) {
    if (const auto* blocked = pulse.get<NotchPulse::Blocked>()) {
        return QStringLiteral("pulse.blocked.") + QString::fromStdString(blocked->event.identifier);
    }
    if (const auto* milestone = pulse.get<NotchPulse::Milestone>()) {
        return QStringLiteral("pulse.milestone.") + milestone->title;
    }
    if (const auto* offer = pulse.get<NotchPulse::Offer>()) {
        return QStringLiteral("pulse.offer.") + QString::fromStdString(offer->offer.blockID.text());
    }
    if (pulse.is<NotchPulse::Started>()) {
        return QStringLiteral("pulse.started");
    }
    if (pulse.is<NotchPulse::Ended>()) {
        return QStringLiteral("pulse.ended");
    }
    if (pulse.is<NotchPulse::Failed>()) {
        return QStringLiteral("pulse.failed");
    }
    return QStringLiteral("pulse.starting");
}

} // namespace

QString NotchMode::id() const {
    switch (kind) {
    case Kind::pulse:
        return pulse ? pulseID(*pulse) : QStringLiteral("pulse");
    case Kind::hidden:
        return QStringLiteral("hidden");
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::idleExpanded:
        return QStringLiteral("idleExpanded");
    case Kind::session:
        return QStringLiteral("session");
    case Kind::sessionExpanded:
        return QStringLiteral("sessionExpanded");
    case Kind::closing:
        return QStringLiteral("closing");
    case Kind::closingExpanded:
        return QStringLiteral("closingExpanded");
    case Kind::pass:
        return QStringLiteral("pass");
    case Kind::passExpanded:
        return QStringLiteral("passExpanded");
    }
    return QStringLiteral("hidden");
}

bool NotchMode::isCompact() const {
    return kind == Kind::idle || kind == Kind::session || kind == Kind::closing || kind == Kind::pass;
}

namespace NotchModes {

std::optional<BrowserClosingCountdown> closingCandidate(const std::vector<BrowserClosingCountdown>& closing) {
    const BrowserClosingCountdown* kept = nullptr;
    for (const auto& entry : closing) {
        if (kept == nullptr || entry.seconds < kept->seconds) {
            kept = &entry;
        }
    }
    return kept ? std::optional(*kept) : std::nullopt;
}

bool isUrgent(bool sessionActive, double remaining) {
    return sessionActive && remaining <= 60;
}

NotchMode choose(const NotchModeInputs& in) {
    using Kind = NotchMode::Kind;
    if (in.closing != nullptr) {
        if (const auto first = closingCandidate(*in.closing)) {
            const bool expanded = in.hovering || first->seconds < 16 || first->seconds > 53;
            return NotchMode::of(expanded ? Kind::closingExpanded : Kind::closing);
        }
    }
    std::optional<NotchMode> candidate;
    if (in.pass) {
        candidate = NotchMode::of(in.hovering ? Kind::passExpanded : Kind::pass);
    }
    if (!in.geometry.isReal && !in.onAnyDisplay) {
        if (in.pulse && in.pulse->is<NotchPulse::Offer>()) {
            return NotchMode::showing(*in.pulse);
        }
        return candidate.value_or(NotchMode::of(Kind::hidden));
    }
    if (in.pulse) {
        return NotchMode::showing(*in.pulse);
    }
    if (in.sessionActive) {
        return NotchMode::of(in.hovering ? Kind::sessionExpanded : Kind::session);
    }
    if (candidate) {
        return *candidate;
    }
    if (in.geometry.isReal && in.idleQuickStart) {
        return NotchMode::of(in.hovering ? Kind::idleExpanded : Kind::idle);
    }
    return NotchMode::of(Kind::hidden);
}

QSizeF islandSize(const NotchMode& mode, const NotchGeometry& geometry, bool arabic) {
    using Kind = NotchMode::Kind;
    const double w = geometry.width;
    const double h = geometry.height;
    switch (mode.kind) {
    case Kind::hidden:
        return {0, 0};
    case Kind::idle:
        return {w, h};
    case Kind::session:
    case Kind::closing:
    case Kind::pass:
        return {w + 156, h};
    case Kind::idleExpanded:
        return {400, h + 64};
    case Kind::sessionExpanded:
        return {480, h + (arabic ? 148 : 176)};
    case Kind::closingExpanded:
    case Kind::passExpanded:
        return {420, h + 64};
    case Kind::pulse:
        break;
    }
    if (!mode.pulse) {
        return {400, h + 56};
    }
    if (mode.pulse->is<NotchPulse::Blocked>()) {
        return {400, h + 52};
    }
    if (mode.pulse->is<NotchPulse::Ended>()) {
        return {420, h + 72};
    }
    if (mode.pulse->is<NotchPulse::Offer>()) {
        return {420, h + 64};
    }
    return {400, h + 56};
}

} // namespace NotchModes

} // namespace halvenmoor
