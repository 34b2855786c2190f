// Host normalisation: never crashes, gives only hosts of the allowed
// characters, and a normal host stays as it is.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HalvenmoorCore/web/AdultList.h"
#include "HalvenmoorCore/web/HostMatcher.h"
#include "HalvenmoorCore/web/HostNames.h"

using namespace halvenmoor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto host = normalizeHost(text);
    static const HostRule rules[] = {{"example.org", false}, {"open.example.org", true}};
    static const HostMatcher matcher(rules, true);
    (void)matcher.shouldBlock(text);
    (void)AdultList::contains(text, AdultKeys());
    if (!host) {
        return 0;
    }
    if (host->empty() || host->back() == '.' || normalizeHost(*host) != host) {
        std::abort();
    }
    for (char c : *host) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) {
            std::abort();
        }
    }
    if (matcher.shouldBlock(*host) != matcher.shouldBlock(text)) {
        std::abort();
    }
    return 0;
}
