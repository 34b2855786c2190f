#include "daemon/StartSessionRequest.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

Json toJson(const StartSessionRequest& request, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("block", request.block)
        .put("tier", request.tier)
        .put("duration", request.duration)
        .done();
}

void fromJson(const Json& json, StartSessionRequest& request, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "StartSessionRequest");
    request.block = reader.required<Block>("block");
    request.tier = reader.required<Tier>("tier");
    request.duration = reader.required<double>("duration");
}

} // namespace halvenmoor
