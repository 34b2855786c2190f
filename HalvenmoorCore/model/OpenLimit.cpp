/*
 * Writes and reads an open limit as a JSON object with two required numbers, without clamping: 50
 * opens stay 50 here and become 20 only in clamped().
 */
#include "HalvenmoorCore/model/OpenLimit.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

Json toJson(const OpenLimit& limit, const JsonCodec& codec) {
    return JsonObjectWriter(codec).put("opens", limit.opens).put("minutes", limit.minutes).done();
}

void fromJson(const Json& json, OpenLimit& limit, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "OpenLimit");
    limit.opens = reader.required<std::int64_t>("opens");
    limit.minutes = reader.required<std::int64_t>("minutes");
}

} // namespace halvenmoor
