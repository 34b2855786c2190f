#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// The word list that word challenges draw from, in the order of its file.
struct Words {
    // Read from the resource "words.json" on first use (safely from several
    // threads) and kept for the life of the process. Empty when the file is
    // missing or isn't a JSON array of texts; nothing is reported.
    static const std::vector<std::string>& all();

    // The reading behind all(), for one file: empty on any failure.
    static std::vector<std::string> load(const std::filesystem::path& path);
    // The same for bytes already read.
    static std::vector<std::string> parse(std::string_view bytes);
};

} // namespace halvenmoor
