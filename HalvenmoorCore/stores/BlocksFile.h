#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

struct JsonReadLimits;

// The form of blocks.json: one array of block objects, written
// pretty-printed with sorted keys, dates as seconds since 2001, salt and hash
// in Base64, identifiers as upper-case UUIDs.
struct BlocksFile {
    // What a file held: the blocks that could be kept, in file order, and
    // whether any record had to be rebuilt or dropped to keep them.
    struct Salvaged {
        std::vector<Block> blocks;
        bool lossy = false;

        // Keeps one record as it reads, or as it can be rebuilt.
        void add(const Json& record);
    };

    // The bytes of the file for these blocks. Throws JsonError when a value
    // can't be written.
    static std::string encode(const std::vector<Block>& blocks);
    // The same, also refused with a JsonError when the reader wouldn't take
    // the file whole (more values than readLimits(), more bytes than
    // BlocksLimits::readBytes): the writer's last guard, so no file is
    // written that reads back damaged.
    static std::string encodeReadable(const std::vector<Block>& blocks);

    // What the reader of the file takes of its parsed form: a margin more
    // than BlocksLimits lets the blocks grow to.
    static JsonReadLimits readLimits();

    // Reads a parsed file record by record. A record that reads whole is kept
    // as it is; any other is rebuilt key by key (unreadable values take their
    // defaults, a present but unreadable lock becomes unreadableLock()) and
    // dropped only when it isn't an object, or has no readable id and no
    // lock (one that may be locked is kept under a new id). None when the
    // top level isn't an array.
    static std::optional<Salvaged> read(const Json& json);

    // The same from bytes; none when they aren't JSON or not an array.
    static std::optional<Salvaged> readBytes(std::string_view bytes);

    // What can be kept of bytes that don't read as JSON (broken, cut short,
    // not UTF-8, or more than the reader takes): the array's elements one
    // by one, each read as read() reads a record. Always lossy.
    static Salvaged salvageText(std::string_view bytes);

    // Every record as it is, or throws JsonError: the whole-file reading.
    static std::vector<Block> decode(const Json& json);

    // What one block adds to the file: its website entries, and the bytes
    // and values its element of the array takes, the separator before it
    // included. Told without writing the websites, in time linear in their
    // text, so a block of hundreds of thousands of sites is measured at
    // every edit.
    static BlocksFootprint footprint(const Block& block);
    // The whole file's: the blocks' shares and the array around them.
    static BlocksFootprint footprint(const std::vector<Block>& blocks);

    // The lock given to a stored lock that can't be read: an hour's delay,
    // so an unreadable lock still holds rather than vanishing.
    static const BlockLock& unreadableLock();

  private:
    // Keeps one element read from its text; the values it took.
    static std::size_t readElement(std::string_view element, Salvaged& salvaged, std::size_t maxValues);
};

} // namespace halvenmoor
