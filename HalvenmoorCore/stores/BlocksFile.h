#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// The form of blocks.json: one array of block objects, written
// pretty-printed with sorted keys, dates as seconds since 2001, salt and hash
// in Base64, identifiers as upper-case UUIDs.
struct BlocksFile {
    // What a file held: the blocks that could be kept, in file order, and
    // whether any record had to be rebuilt or dropped to keep them.
    struct Salvaged {
        std::vector<Block> blocks;
        bool lossy = false;
    };

    // The bytes of the file for these blocks. Throws JsonError when a value
    // can't be written.
    static std::string encode(const std::vector<Block>& blocks);

    // Reads a parsed file record by record. A record that reads whole is kept
    // as it is; any other is rebuilt key by key (unreadable values take their
    // defaults, a present but unreadable lock becomes unreadableLock()) and
    // dropped only when it isn't an object or has no readable id. None when
    // the top level isn't an array.
    static std::optional<Salvaged> read(const Json& json);

    // The same from bytes; none when they aren't JSON or not an array.
    static std::optional<Salvaged> readBytes(std::string_view bytes);

    // Every record as it is, or throws JsonError: the whole-file reading.
    static std::vector<Block> decode(const Json& json);

    // The lock given to a stored lock that can't be read: an hour's delay,
    // so an unreadable lock still holds rather than vanishing.
    static const BlockLock& unreadableLock();
};

} // namespace halvenmoor
