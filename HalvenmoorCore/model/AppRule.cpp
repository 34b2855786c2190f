#include "HalvenmoorCore/model/AppRule.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

Json toJson(const AppRule& rule, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("bundleID", rule.bundleID)
        .put("displayName", rule.displayName)
        .putIfPresent("path", rule.path)
        .done();
}

void fromJson(const Json& json, AppRule& rule, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "AppRule");
    rule.bundleID = reader.required<std::string>("bundleID");
    rule.displayName = reader.required<std::string>("displayName");
    rule.path = reader.optional<std::string>("path");
}

} // namespace halvenmoor
