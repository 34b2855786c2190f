#pragma once

// The built-in adult filter: hosts under an adult top-level domain, host
// labels that carry an explicit keyword, hosts of a hashed list read from a
// resource file, and adult searches on search engines and a few video and
// social sites. Nothing of it is shown to the user.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/web/WebAddress.h"

namespace halvenmoor {

// The keys of a hashed host list, sorted and distinct.
class AdultKeys {
  public:
    AdultKeys() = default;

    // A list file's bytes: keys of 8 bytes, most significant first, in any
    // order and possibly repeated; a trailing piece shorter than 8 bytes is
    // ignored.
    static AdultKeys fromBytes(std::string_view bytes);
    // A list file; empty when it is missing or can't be read.
    static AdultKeys load(const std::filesystem::path& path);
    // The list shipped with the program (the resource "Presets/adult.bin"),
    // read once on first use and kept for the life of the process; empty
    // when the file is missing.
    static const AdultKeys& builtIn();

    bool contains(std::uint64_t key) const;
    std::size_t count() const { return keys_.size(); }

  private:
    std::vector<std::uint64_t> keys_;
};

struct AdultList {
    // What the block page names as the site when the adult filter matched.
    static constexpr std::string_view label = "Adult content";
    // Put before a host when its key is made; the list file uses the same.
    static constexpr std::string_view salt = "veltrimash/";

    // The number of distinct keys in the built-in hashed list (0 without the file).
    static std::size_t count();

    // Whether a host is adult by top-level domain, keyword or the built-in
    // hashed list. The keys can be given for tests.
    static bool contains(std::string_view host);
    static bool contains(std::string_view host, const AdultKeys& keys);

    // Whether an address is a search for adult content on a search engine or
    // one of the examined video and social sites.
    static bool isAdultSearch(const WebAddress& address);

    // Whether one lower-case search text is a search for adult content.
    static bool isAdultQuery(std::string_view search);

    // The key of a host: the first 8 bytes of SHA-256(salt + host), most
    // significant first.
    static std::uint64_t hash(std::string_view host);

    // The configuration, exposed for inspection. Search hosts match the host
    // itself and every host below it.
    static std::span<const std::string_view> topLevelDomains();   // 4
    static std::span<const std::string_view> hostKeywords();      // 29
    static std::span<const std::string_view> keywordExemptions(); // 5
    static std::span<const std::string_view> searchHosts();       // 49
    static std::span<const std::string_view> adultSearchWords();  // 78
    static std::span<const std::string_view> exemptSearchWords(); // 32
    static std::span<const std::string_view> adultPhrases();      // 26, two words each
};

} // namespace halvenmoor
