#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "HalvenmoorCore/support/DamagedFile.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

struct JsonFileOptions {
    // The state of a blocker is kilobytes; even a store with every list at
    // its cap is far below 1 MiB. 64 MiB is far beyond any real file and
    // still bounds what a damaged or hostile file costs to read; what its
    // parsed form costs is bounded by savedFileLimits.
    std::size_t sizeLimit = std::size_t{64} << 20;
    // What its parsed form may hold; a store whose file may grow past
    // these (the blocks) sets its own.
    JsonReadLimits readLimits = savedFileLimits;
    std::size_t keptCopies = keptDamagedCopies;
    // A store whose file is only a cache may drop a damaged file instead of
    // keeping a copy; it is then overwritten at the next save.
    bool keepsDamagedCopies = true;
};

// The file handling every JSON store shares; JsonFileStore<Value> below adds
// the value's coding.
//
// Reading: a missing file is a fresh start. Any other read error is retried
// once after 100 ms (a second "missing" is still a fresh start). A file read
// gets mode 0600. A file over the size limit is damaged without being parsed;
// one holding more values than its read limits allow is damaged once the
// parser has read that many.
//
// Damage: a file unreadable twice, too large, not JSON, or decodable only with
// losses is replaced by what could be salvaged and kept as a damaged copy
// (replaceDamagedFile in DamagedFile.h), so that the file is never missing,
// whenever the process dies. When it can't be replaced (the salvaged value
// couldn't be written, or the copy not made) the store turns read-only: it
// never writes over a file it couldn't keep, and the next start tries again.
// Only when nothing at all can be salvaged is the file just moved aside,
// leaving a fresh start, as a kill at any moment would.
//
// Writing: the folder is made private (0700) when missing, then the bytes
// replace the file through writeSecurely. Opening the store removes the
// temporary files an earlier, killed write of the same file left behind.
class JsonFileBase {
  public:
    using Pause = std::function<void(std::chrono::microseconds)>;
    using Now = std::function<Date()>;

    static constexpr std::chrono::microseconds retryPause{100'000};

    using Options = JsonFileOptions;

    // `now` stamps damaged copies; `pause` waits before the second read (a
    // real sleep when empty).
    JsonFileBase(std::filesystem::path file, Now now, Pause pause = {}, Options options = Options());

    const std::filesystem::path& path() const { return path_; }
    // True once a damaged file could not be moved aside: saves are refused.
    bool readOnly() const { return readOnly_; }
    bool keepsDamagedCopies() const { return options_.keepsDamagedCopies; }

    // Makes the folder and replaces the file with `bytes`. Throws
    // std::system_error: the folder's error when it can't be made; EIO when
    // the temporary file can't be made or written; the rename's error; EROFS
    // when the store is read-only. The old file is untouched in every case.
    void saveBytes(std::string_view bytes) const;

    // Removes the file, and its folder when nothing else is left in it.
    void purge() const;

  protected:
    // What the read rule found before decoding.
    struct Reading {
        std::optional<Json> json;         // parsed content
        std::optional<std::string> bytes; // the content when it was read but isn't JSON
        bool absent = false;              // no file: a fresh start
        bool damaged = false;             // unreadable, too large or not JSON
    };
    Reading read() const;
    // Moves the file aside (when the store keeps copies). False, and the
    // store read-only, when it couldn't be; true when the file may be
    // written over.
    bool keepDamaged();
    // Replaces the damaged file by `bytes`, keeping a copy of it (when the
    // store keeps copies; otherwise writes the bytes over it). False, and
    // the store read-only, when it couldn't be replaced.
    bool replaceDamaged(std::string_view bytes);
    // The damaged file stays in place, unwritten: the store turns read-only.
    void keepDamagedUnwritten() { readOnly_ = true; }
    // Replaces a damaged file kept unwritten by `bytes`, keeping a copy of
    // it, and lets the store write again; false, and still read-only, when
    // it couldn't be replaced.
    bool settleDamaged(std::string_view bytes);

  private:
    std::filesystem::path path_;
    Now now_;
    Pause pause_;
    Options options_;
    bool readOnly_ = false;
};

// What load() found.
template <class Value> struct StoreLoad {
    std::optional<Value> value; // what was read or salvaged
    bool damaged = false;       // the file couldn't be read whole
    bool keptCopy = false;      // and a damaged copy of it was kept
    bool held = false;          // it stays as it is, unwritten, until settled
};

template <class Value> class JsonFileStore : public JsonFileBase {
  public:
    struct Codec {
        // The canonical bytes of a value; throws JsonError when it can't be written.
        std::function<std::string(const Value&)> encode;
        // Throws on anything less than the whole value.
        std::function<Value(const Json&)> decode;
        // What takes the place of a file that doesn't decode whole: what can
        // be kept of it. `json` is null when the file couldn't be read or
        // parsed at all. None, or no function: nothing (the file is moved
        // aside and the next start is a fresh one).
        std::function<std::optional<Value>(const Json& json)> salvage;
        // For a file that may hold what no salvage may drop (a lock): what
        // can be kept of one that couldn't be read or parsed at all, from
        // its bytes (none when they couldn't be read). The file then stays
        // as it is, unwritten, and the store read-only until its user
        // settles it (settle()). No function: salvage decides.
        std::function<Value(const std::optional<std::string>& bytes)> hold;
    };

    JsonFileStore(std::filesystem::path file, Codec codec, Now now, Pause pause = {},
                  Options options = Options())
        : JsonFileBase(std::move(file), std::move(now), std::move(pause), options), codec_(std::move(codec)) {
    }

    // Never throws: see JsonFileBase for the rule. A damaged file is
    // replaced by what was salvaged, when anything was.
    StoreLoad<Value> load() {
        Reading reading = read();
        StoreLoad<Value> result;
        if (reading.absent) {
            return result;
        }
        if (reading.json) {
            try {
                result.value = codec_.decode(*reading.json);
                return result;
            } catch (const std::exception&) {
            }
        }
        result.damaged = true;
        if (!reading.json && codec_.hold) {
            try {
                result.value = codec_.hold(reading.bytes);
            } catch (const std::exception&) {
                result.value.reset();
            }
            result.held = true;
            keepDamagedUnwritten();
            return result;
        }
        if (codec_.salvage) {
            try {
                result.value = codec_.salvage(reading.json ? *reading.json : Json());
            } catch (const std::exception&) {
                result.value.reset();
            }
        }
        if (!result.value) {
            result.keptCopy = keepDamaged() && keepsDamagedCopies();
            return result;
        }
        std::string bytes;
        try {
            bytes = codec_.encode(*result.value);
        } catch (const std::exception&) {
            // Nothing to put in its place: the damaged file stays as it is.
            keepDamagedUnwritten();
            return result;
        }
        result.keptCopy = replaceDamaged(bytes) && keepsDamagedCopies();
        return result;
    }

    // Throws what encode and saveBytes throw.
    void save(const Value& value) const { saveBytes(codec_.encode(value)); }

    // Puts `value` in the place of a file held unwritten, keeping a copy of
    // the file; false (and still held) when that failed. Never throws.
    bool settle(const Value& value) {
        try {
            return settleDamaged(codec_.encode(value));
        } catch (const std::exception&) {
            return false;
        }
    }

  private:
    Codec codec_;
};

} // namespace halvenmoor
