#pragma once

// How much a profile's blocks may hold, as one set of figures: the store
// refuses an edit that would pass them, and the reader of blocks.json takes
// a margin more, so that every file the app writes reads back.

#include <cstddef>
#include <optional>
#include <string>

namespace halvenmoor {

// What a list of blocks takes up in blocks.json.
struct BlocksFootprint {
    std::size_t sites = 0;  // website entries, exceptions included
    std::size_t bytes = 0;  // of the file's text
    std::size_t values = 0; // JSON values of every kind, as the reader counts them

    BlocksFootprint& operator+=(const BlocksFootprint& other);
    bool operator==(const BlocksFootprint&) const = default;
};

// An edit that doesn't fit: the limit it passes and the room that was left
// before it.
struct BlocksOverflow {
    enum class Limit { sites, bytes };
    Limit limit = Limit::sites;
    std::size_t maximum = 0; // the limit itself, in sites or bytes
    std::size_t room = 0;    // sites or bytes that still fit

    bool operator==(const BlocksOverflow&) const = default;
};

struct BlocksLimits {
    // Website entries of every block together: room for the largest
    // blocklists people import, a few hundred thousand hosts.
    static constexpr std::size_t maxSites = 400'000;
    // The bytes of blocks.json: 400,000 hosts of about 30 characters.
    static constexpr std::size_t maxBytes = 48'000'000;
    // The JSON values of the file, which bound what reading it costs: three
    // for each site, and room for everything else of tens of thousands of
    // blocks, so that only the sites and the bytes are ever met in use.
    static constexpr std::size_t valuesPerSite = 3;
    static constexpr std::size_t maxValues = maxSites * valuesPerSite + 800'000;
    // Every value is written on a line of its own, indented: more than a
    // dozen bytes each, the measure of the room values leave.
    static constexpr std::size_t bytesPerValue = 12;

    // What the reader of blocks.json takes: a quarter more than the app
    // writes, so that a file written at the limits, or by an older copy
    // just past them, still reads whole.
    static constexpr std::size_t readBytes = maxBytes + maxBytes / 4;
    static constexpr std::size_t readValues = maxValues + maxValues / 4;

    // One entry, in characters: a host name as long as a name can be, and
    // a path, search text or piece of an address a few thousand long.
    static constexpr std::size_t maxHostLength = 253;
    static constexpr std::size_t maxEntryLength = 4000;

    // Whether blocks taking up `proposed` may replace blocks taking up `now`:
    // none when they fit, or when they grow nothing a limit they pass bounds
    // (a file read past the limits can still be switched on and off).
    static std::optional<BlocksOverflow> overflow(const BlocksFootprint& now,
                                                  const BlocksFootprint& proposed);

    // "48 MB", "1.2 MB", "640 KB", "12 bytes": a size for a sentence.
    static std::string sizeText(std::size_t bytes);
};

} // namespace halvenmoor
