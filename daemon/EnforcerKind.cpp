#include "daemon/EnforcerKind.h"

#include <array>

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 3> kindNames{"filter", "guard", "agent"};

} // namespace

std::string_view rawValue(EnforcerKind kind) { return kindNames[static_cast<std::size_t>(kind)]; }

std::optional<EnforcerKind> enforcerKindFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < kindNames.size(); ++i) {
        if (kindNames[i] == raw) {
            return static_cast<EnforcerKind>(i);
        }
    }
    return std::nullopt;
}

Json toJson(EnforcerKind kind, const JsonCodec&) { return Json(std::string(rawValue(kind))); }

void fromJson(const Json& json, EnforcerKind& kind, const JsonCodec&) {
    kind = static_cast<EnforcerKind>(decodeRawText(json, kindNames, "EnforcerKind"));
}

} // namespace halvenmoor
