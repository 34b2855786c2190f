#include "daemon/EnforcerKind.h"

#include <array>

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

constexpr EnumNames<EnforcerKind, 3> kindNames{"EnforcerKind", {"filter", "guard", "agent"}};

} // namespace

std::string_view rawValue(EnforcerKind kind) {
    return kindNames.rawText(kind);
}

std::optional<EnforcerKind> enforcerKindFromRaw(std::string_view raw) {
    return kindNames.parseRaw(raw);
}

Json toJson(EnforcerKind kind, const JsonCodec&) {
    return kindNames.toJson(kind);
}

void fromJson(const Json& json, EnforcerKind& kind, const JsonCodec&) {
    kind = kindNames.fromJson(json);
}

} // namespace halvenmoor
