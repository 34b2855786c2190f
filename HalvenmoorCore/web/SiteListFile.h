#pragma once

// Site list text files: what an import takes from one and what an export
// writes. One entry per line, in UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/WebsiteRule.h"
#include "HalvenmoorCore/web/SiteMessage.h"

namespace halvenmoor {

struct SiteListFile {
    // The entries of a file, in file order: every line (a carriage return
    // and a line feed each end one) trimmed of spaces and tabs, without the
    // empty ones and those starting with "#". A line is never split further,
    // so a comma-separated line stays one entry. None when the bytes are not
    // UTF-8; a leading byte order mark is not part of the first line.
    static std::optional<std::vector<std::string>> entries(std::string_view bytes);

    // What an export writes: the patterns joined with line feeds, then one
    // more line feed.
    static std::string content(const std::vector<std::string>& patterns);

    // The line of a "containing…" prompt: the kind ("search" or "url"), a
    // colon, then the word as typed.
    static std::string promptLine(std::string_view kind, std::string_view word);

    // What importing a file told the user.
    struct Imported {
        SiteMessage message;
        bool isProblem = false;
        bool operator==(const Imported&) const = default;
    };

    // Adds a file's entries to one half of a block's rules (`exception`)
    // through the site box's rules. A file that is not UTF-8 changes nothing
    // and reports that it couldn't be read; with refused entries the counts
    // of added, already present and skipped entries are reported as a
    // problem; otherwise the plain summary.
    static Imported import(std::string_view bytes, std::vector<WebsiteRule>& rules, bool exception);
};

} // namespace halvenmoor
