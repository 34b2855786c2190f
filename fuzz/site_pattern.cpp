// Typed site text: reading never crashes, what is stored reads back, and the
// stored form settles after one round. (One round may change it: a host can
// lose another "www", a path piece its trailing white space, and a combining
// mark that began a search piece joins the space before it.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/SitePattern.h"
#include "fuzz/Require.h"

using namespace halvenmoor;
using halvenmoor::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto pattern = SitePattern::read(text);
    if (!pattern) {
        return 0;
    }
    // Stored text that can't be read back would vanish from the rules.
    auto stored = SitePattern::read(pattern->canonical());
    require(stored.has_value());
    require(stored->kind() == pattern->kind() || pattern->kind() == SitePattern::Kind::path);
    auto storedAgain = SitePattern::read(stored->canonical());
    require(storedAgain.has_value());
    if (isValidUTF8(text) && stored->kind() != SitePattern::Kind::host &&
        stored->kind() != SitePattern::Kind::path) {
        require(*storedAgain == *stored);
    }
    // Matching against a fixed address exercises every case.
    static const auto address = WebAddress::read("https://www.example.org/a/b?q=free+games&search=quit+x");
    (void)pattern->matches(*address.address());
    return 0;
}
