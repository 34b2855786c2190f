/*
 * Reads a boot identifier from a file, trims it and caches the default file's result.
 */
#include "HalvenmoorCore/support/BootID.h"

#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

std::optional<std::string> readBootID(const std::filesystem::path& file) {
    const auto text = readFile(file);
    if (!text) {
        return std::nullopt;
    }
    const std::string_view id = trimmedASCII(*text, " \t\r\n");
    if (id.empty()) {
        return std::nullopt;
    }
    return std::string(id);
}

const std::optional<std::string>& currentBootID() {
    // A failed first read is kept too, so the process then stays without an identifier.
    static const std::optional<std::string> value = readBootID();
    return value;
}

} // namespace halvenmoor
