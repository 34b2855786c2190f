#include "HalvenmoorCore/model/WebsiteRule.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

Json toJson(const WebsiteRule& rule, const JsonCodec& codec) {
    return JsonObjectWriter(codec).put("pattern", rule.pattern).put("isException", rule.isException).done();
}

void fromJson(const Json& json, WebsiteRule& rule, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "WebsiteRule");
    rule.pattern = reader.required<std::string>("pattern");
    rule.isException = reader.required<bool>("isException");
}

WebsiteRuleKeys websiteRuleKeys(std::vector<WebsiteRule>::const_iterator first,
                                std::vector<WebsiteRule>::const_iterator last) {
    WebsiteRuleKeys keys(static_cast<std::size_t>(last - first));
    for (; first != last; ++first) {
        keys.insert(WebsiteRuleKey(*first));
    }
    return keys;
}

} // namespace halvenmoor
