#include "HalvenmoorCore/web/SiteListFile.h"

#include "HalvenmoorCore/support/Text.h"
#include "HalvenmoorCore/web/SiteDraft.h"

namespace halvenmoor {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The length of the line break at `at`, or 0: LF, CR, VT, FF, NEL, LS, PS.
std::size_t breakLength(std::string_view text, std::size_t at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        return 1;
    }
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("\xC2\x85")) {
        return 2;
    }
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
        return 3;
    }
    return 0;
}

void keep(std::string_view line, std::vector<std::string>& entries) {
    const std::string_view trimmed = trimmedASCII(line);
    if (!trimmed.empty() && trimmed.front() != '#') {
        entries.emplace_back(trimmed);
    }
}

} // namespace

std::optional<std::vector<std::string>> SiteListFile::entries(std::string_view bytes) {
    if (!isValidUTF8(bytes)) {
        return std::nullopt;
    }
    if (bytes.starts_with(byteOrderMark)) {
        bytes.remove_prefix(byteOrderMark.size());
    }
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        if (const std::size_t length = breakLength(bytes, at); length != 0) {
            keep(bytes.substr(start, at - start), entries);
            at += length;
            start = at;
        } else {
            ++at;
        }
    }
    keep(bytes.substr(start), entries);
    return entries;
}

std::string SiteListFile::content(const std::vector<std::string>& patterns) {
    // The patterns joined with line feeds, then one more line feed.
    std::string text;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (i != 0) {
            text += '\n';
        }
        text += patterns[i];
    }
    return text + '\n';
}

std::string SiteListFile::promptLine(std::string_view kind, std::string_view word) {
    std::string line(kind);
    line += ':';
    line += word;
    return line;
}

SiteListFile::Imported SiteListFile::import(std::string_view bytes, std::vector<WebsiteRule>& rules,
                                            bool exception) {
    const auto lines = entries(bytes);
    if (!lines) {
        return {SiteMessage::unreadableFile(), true};
    }
    const SiteDraft::Added added = SiteDraft::add(*lines, rules, exception);
    if (!added.bad.empty()) {
        return {SiteMessage::imported(added.added, added.already, added.bad.size()), true};
    }
    return {added.message(), false};
}

} // namespace halvenmoor
