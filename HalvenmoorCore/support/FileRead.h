#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

namespace halvenmoor {

// Why a whole file couldn't be read.
struct ReadError {
    enum class Kind {
        missing,  // no file at that path (ENOENT)
        tooLarge, // longer than the reader's limit (EFBIG)
        ioError,  // anything else: permissions, a folder, a read that failed
    };
    Kind kind = Kind::ioError;
    int code = 0; // the errno behind it

    bool operator==(const ReadError&) const = default;
};

// The whole content of a file, or why there is none. Reads like an optional
// string: true when read, `*` and `->` give the content.
class FileRead {
  public:
    FileRead(std::string content) : result_(std::move(content)) {}
    FileRead(ReadError error) : result_(error) {}

    bool ok() const { return std::holds_alternative<std::string>(result_); }
    explicit operator bool() const { return ok(); }
    bool missing() const { return !ok() && error().kind == ReadError::Kind::missing; }

    // Only when ok().
    const std::string& operator*() const& { return std::get<std::string>(result_); }
    std::string&& operator*() && { return std::get<std::string>(std::move(result_)); }
    const std::string* operator->() const { return &std::get<std::string>(result_); }
    std::string value_or(std::string fallback) const& { return ok() ? **this : std::move(fallback); }
    std::string value_or(std::string fallback) && { return ok() ? *std::move(*this) : std::move(fallback); }

    // Only when !ok().
    const ReadError& error() const { return std::get<ReadError>(result_); }

  private:
    std::variant<std::string, ReadError> result_;
};

// Larger than any file the system reads as a whole (its state, stores and
// resources are kilobytes to a few megabytes), and small enough that a runaway
// or hostile file can't make a reader hold gigabytes.
inline constexpr std::size_t defaultReadLimit = std::size_t{64} << 20;

// Reads a whole file of any length up to `limit` bytes. Files that report no
// size (procfs, pipes) are read until their end all the same.
FileRead readFile(const std::filesystem::path& path, std::size_t limit = defaultReadLimit);

// The first `limit` bytes of a file (all of a shorter one), for a reader that
// needs only its beginning.
FileRead readFileStart(const std::filesystem::path& path, std::size_t limit);

} // namespace halvenmoor
