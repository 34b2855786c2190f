/*
 * Converts a pattern rule to and from a JSON object; the pattern text passes through as given, so
 * its canonical form is up to whoever builds the rule.
 */
#include "HalvenmoorCore/model/PatternRule.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

Json toJson(const PatternRule& rule, const JsonCodec& codec) {
    return JsonObjectWriter(codec).put("pattern", rule.pattern).put("isException", rule.isException).done();
}

void fromJson(const Json& json, PatternRule& rule, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "PatternRule");
    rule.pattern = reader.required<std::string>("pattern");
    rule.isException = reader.required<bool>("isException");
}

} // namespace halvenmoor
