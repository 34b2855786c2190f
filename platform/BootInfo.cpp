#include "platform/BootInfo.h"

#include "HalvenmoorCore/support/Text.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace halvenmoor {

namespace {

// Both files are small; anything past 64 KiB is not one of them.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string contents;
    char buffer[4096];
    bool failed = false;
    while (contents.size() < 65536) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            failed = true;
        }
        if (count <= 0) {
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    if (failed) {
        return std::nullopt;
    }
    return contents;
}

} // namespace

std::optional<Date> BootInfo::parseBootTime(std::string_view procStat) {
    constexpr std::string_view key = "btime ";
    std::size_t at = 0;
    while (at < procStat.size()) {
        const auto lineEnd = procStat.find('\n', at);
        const std::string_view line =
            procStat.substr(at, lineEnd == std::string_view::npos ? lineEnd : lineEnd - at);
        if (line.substr(0, key.size()) == key) {
            const std::string_view value = trimmedASCII(line.substr(key.size()), " \t\r\n");
            std::int64_t seconds = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (value.empty() || error != std::errc{} || end != value.data() + value.size() || seconds < 0) {
                return std::nullopt;
            }
            return Date::fromUnix(static_cast<double>(seconds));
        }
        if (lineEnd == std::string_view::npos) {
            break;
        }
        at = lineEnd + 1;
    }
    return std::nullopt;
}

std::optional<std::string> BootInfo::parseBootID(std::string_view text) {
    const std::string_view id = trimmedASCII(text, " \t\r\n");
    if (id.empty()) {
        return std::nullopt;
    }
    return std::string(id);
}

std::optional<Date> BootInfo::bootTime() const {
    const auto text = readFile(files_.stat);
    return text ? parseBootTime(*text) : std::nullopt;
}

std::optional<std::string> BootInfo::bootID() const {
    const auto text = readFile(files_.bootID);
    return text ? parseBootID(*text) : std::nullopt;
}

} // namespace halvenmoor
