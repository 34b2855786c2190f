// Feeds arbitrary text to the site-entry reader and the site box model, and
// checks what the rest of the system relies on: an accepted entry's stored
// text reads back as the same pattern, and a commit stores only such texts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/WebsiteRule.h"
#include "HalvenmoorCore/web/SiteDraft.h"
#include "HalvenmoorCore/web/SiteEntry.h"
#include "HalvenmoorCore/web/SitePattern.h"
#include "fuzz/Require.h"

using namespace halvenmoor;
using halvenmoor::fuzz::require;

namespace {

void checkStored(const SitePattern& pattern) {
    std::string canonical = pattern.canonical();
    auto again = SitePattern::read(canonical);
    require(again.has_value());
    require(*again == pattern);
    require(again->canonical() == canonical);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the flag and how the box starts; the rest is typed text.
    const bool exception = (data[0] & 1) != 0;
    const bool editing = (data[0] & 2) != 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    SiteEntry entry = SiteEntry::read(text, exception);
    if (const SitePattern* pattern = entry.pattern()) {
        checkStored(*pattern);
        require(!(exception && pattern->kind() == SitePattern::Kind::everything));
    } else {
        require(entry.reason() != nullptr);
    }
    (void)SiteEntry::reason(text);

    std::vector<WebsiteRule> rules{{"example.org", exception}, {"search:cats", exception}};
    SiteDraft draft;
    if (editing) {
        draft.edit("example.org");
    }
    draft.text = std::string(text);
    bool accepted = draft.commit(rules, exception);
    require(accepted || draft.isProblem);
    require(!accepted || !draft.editing);
    for (const auto& rule : rules) {
        require(rule.isException == exception);
        auto stored = SitePattern::read(rule.pattern);
        require(stored.has_value());
        require(stored->canonical() == rule.pattern);
    }
    return 0;
}
