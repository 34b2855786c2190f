// Feeds arbitrary bytes to the site list importer as a file's content and
// checks what the editor relies on: text that isn't UTF-8 changes nothing,
// every imported rule is a stored pattern of the half it went into, the
// rules already there stay first and in order, the counts add up to the
// file's entries, and what an export writes reads back as the same list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/WebsiteRule.h"
#include "HalvenmoorCore/web/SiteListFile.h"
#include "HalvenmoorCore/web/SitePattern.h"
#include "fuzz/Require.h"

using namespace halvenmoor;
using halvenmoor::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the half; the rest is the file.
    const bool exception = (data[0] & 1) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::vector<WebsiteRule> before{{"example.org", false}, {"search:cats", true}};
    std::vector<WebsiteRule> rules = before;
    const auto entries = SiteListFile::entries(bytes);
    const SiteListFile::Imported imported = SiteListFile::import(bytes, rules, exception);

    if (!entries) {
        require(imported.message == SiteMessage::unreadableFile());
        require(imported.isProblem);
        require(rules == before);
        return 0;
    }
    for (const auto& entry : *entries) {
        require(!entry.empty() && entry.front() != '#');
        require(entry.find('\n') == std::string::npos && entry.find('\r') == std::string::npos);
    }
    require(rules.size() >= before.size());
    require(std::equal(before.begin(), before.end(), rules.begin()));
    for (std::size_t i = before.size(); i < rules.size(); ++i) {
        require(rules[i].isException == exception);
        const auto stored = SitePattern::read(rules[i].pattern);
        require(stored.has_value());
        require(stored->canonical() == rules[i].pattern);
    }
    const std::size_t added = rules.size() - before.size();
    if (imported.message.kind() == SiteMessage::Kind::imported) {
        require(imported.isProblem);
        require(imported.message.count() == added);
        require(added + imported.message.already() + imported.message.skipped() == entries->size());
    } else {
        require(!imported.isProblem);
        require(imported.message.kind() == SiteMessage::Kind::added);
        require(imported.message.count() == added);
        require(added + imported.message.already() == entries->size());
    }

    // Export and import again: the same patterns.
    std::vector<std::string> patterns;
    for (const auto& rule : rules) {
        patterns.push_back(rule.pattern);
    }
    const auto readBack = SiteListFile::entries(SiteListFile::content(patterns));
    require(readBack.has_value() && *readBack == patterns);
    return 0;
}
