#include "HalvenmoorCore/model/Words.h"

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Resources.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace halvenmoor {

namespace {

std::optional<std::string> readFile(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        return std::nullopt;
    }
    std::string contents;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        contents.append(buffer, count);
    }
    if (std::ferror(file.get()) != 0) {
        return std::nullopt;
    }
    return contents;
}

} // namespace

std::vector<std::string> Words::parse(std::string_view bytes) {
    // A damaged list only costs word challenges (they fall back to
    // characters), so any failure gives the empty list and nothing else.
    try {
        const Json json = parseJson(bytes);
        return decode<std::vector<std::string>>(json, JsonCodec::reference());
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<std::string> Words::load(const std::filesystem::path& path) {
    const auto bytes = readFile(path);
    return bytes ? parse(*bytes) : std::vector<std::string>{};
}

const std::vector<std::string>& Words::all() {
    static const std::vector<std::string> words = [] {
        const auto bytes = readResource("words.json");
        return bytes ? parse(*bytes) : std::vector<std::string>{};
    }();
    return words;
}

} // namespace halvenmoor
