#include "platform/BootInfo.h"

#include <charconv>

#include "HalvenmoorCore/support/BootID.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Text.h"
#include "platform/ProcKeyLine.h"

namespace halvenmoor {

std::optional<Date> BootInfo::parseBootTime(std::string_view procStat) {
    const auto line = procKeyLine(procStat, "btime ");
    if (!line) {
        return std::nullopt;
    }
    const std::string_view value = trimmedASCII(*line, " \t\r\n");
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() || seconds < 0) {
        return std::nullopt;
    }
    return Date::fromUnix(static_cast<double>(seconds));
}

std::optional<Date> BootInfo::bootTime() const {
    // Read whole: on a machine with many processors the btime line comes
    // after one cpu line per processor, well past the first 64 KiB.
    const auto text = readFile(files_.stat);
    return text ? parseBootTime(*text) : std::nullopt;
}

std::optional<std::string> BootInfo::bootID() const {
    return readBootID(files_.bootID);
}

} // namespace halvenmoor
