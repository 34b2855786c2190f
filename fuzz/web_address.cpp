// Browser addresses: every text ends in one of the three readings, and a web
// reading keeps the promises the other rules rely on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/AdultList.h"
#include "HalvenmoorCore/web/SafeSearch.h"
#include "HalvenmoorCore/web/WebAddress.h"
#include "fuzz/Require.h"

using namespace halvenmoor;
using halvenmoor::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    WebAddress::Reading reading = WebAddress::read(text);
    SafeSearch::Verdict verdict = SafeSearch::check(text);
    if (reading.kind() == WebAddress::Reading::Kind::tooLong) {
        require(verdict.kind() == SafeSearch::Verdict::Kind::unsupported);
    }
    const WebAddress* address = reading.address();
    if (!address) {
        return 0;
    }
    require(!address->host.empty() && address->host.back() != '.');
    require(lowercased(address->host) == address->host);
    require(!address->path.empty() && address->path.front() == '/');
    require(address->path == "/" || address->path.back() != '/');
    require(address->path.find("//") == std::string::npos);
    for (const std::string* field : {&address->host, &address->path, &address->text, &address->decodedText}) {
        require(isValidUTF8(*field));
    }
    for (const std::string& search : address->searches) {
        require(isValidUTF8(search));
    }
    // The split keeps the text exactly.
    auto reparsed = URLComponents::parse(address->url.string());
    require(reparsed && *reparsed == address->url);

    if (verdict.kind() == SafeSearch::Verdict::Kind::rewrite &&
        verdict.payload().size() <= WebAddress::maxAddressBytes) {
        // A rewritten address is a web address that needs no second rewrite
        // (one pushed over the length limit is blocked as too long instead).
        require(SafeSearch::check(verdict.payload()) == SafeSearch::Verdict::fine());
    }
    (void)AdultList::isAdultSearch(*address);
    (void)AdultList::contains(address->host, AdultKeys());
    return 0;
}
