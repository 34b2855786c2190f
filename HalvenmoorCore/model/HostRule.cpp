#include "HalvenmoorCore/model/HostRule.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

Json toJson(const HostRule& rule, const JsonCodec& codec) {
    return JsonObjectWriter(codec).put("host", rule.host).put("isException", rule.isException).done();
}

void fromJson(const Json& json, HostRule& rule, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "HostRule");
    rule.host = reader.required<std::string>("host");
    rule.isException = reader.required<bool>("isException");
}

} // namespace halvenmoor
