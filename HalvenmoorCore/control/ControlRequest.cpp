#include "HalvenmoorCore/control/ControlRequest.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace halvenmoor {

namespace {

using ArgumentTable = std::map<std::string, std::vector<std::string>, std::less<>>;

const ArgumentTable& argumentTable() {
    static const ArgumentTable table = {
        {"get_status", {}},
        {"list_blocks", {}},
        {"list_sessions", {}},
        {"get_stats", {"start_day", "end_day"}},
        {"create_block", {"name", "sites", "apps", "safe_search", "adult_sites", "lock", "on"}},
        {"add_to_block", {"block", "sites", "apps", "safe_search", "adult_sites"}},
        {"turn_on_block", {"block"}},
        {"set_lock", {"block", "lock", "turn_on"}},
        {"start_session", {"block", "minutes", "tier"}},
        {"list_installed_apps", {"query"}},
    };
    return table;
}

// Full Unicode lower-casing, the same in every locale.
icu::UnicodeString lowerCased(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    unicode.toLower(icu::Locale::getRoot());
    return unicode;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Maximal runs of letters, a letter being a user-perceived character whose
// first code point is alphabetic; everything else separates words.
std::vector<std::string> words(const icu::UnicodeString& text) {
    std::vector<std::string> result;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return result;
    }
    characters->setText(text);
    icu::UnicodeString word;
    int32_t start = characters->first();
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        if (u_hasBinaryProperty(text.char32At(start), UCHAR_ALPHABETIC)) {
            word.append(text, start, end - start);
        } else if (!word.isEmpty()) {
            result.push_back(utf8(word));
            word.remove();
        }
    }
    if (!word.isEmpty()) {
        result.push_back(utf8(word));
    }
    return result;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool hasWord(const std::vector<std::string>& words, std::initializer_list<std::string_view> candidates) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
        return std::find(candidates.begin(), candidates.end(), word) != candidates.end();
    });
}

} // namespace

const std::set<std::string, std::less<>>& ControlRequest::toolNames() {
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> result;
        for (const auto& [tool, arguments] : argumentTable()) {
            result.insert(tool);
        }
        return result;
    }();
    return names;
}

const std::vector<std::string>* ControlRequest::argumentNames(std::string_view tool) {
    const auto found = argumentTable().find(tool);
    return found == argumentTable().end() ? nullptr : &found->second;
}

ControlRefusal ControlRequest::refusalForUnknownTool(std::string_view name) {
    const icu::UnicodeString lowerUnicode = lowerCased(name);
    const std::string lower = utf8(lowerUnicode);
    const std::vector<std::string> nameWords = words(lowerUnicode);
    if (contains(lower, "setting") || contains(lower, "password")) {
        return ControlRefusal::settings();
    }
    if (contains(lower, "exception") || contains(lower, "allow") || contains(lower, "whitelist")) {
        return ControlRefusal::exception();
    }
    if (contains(lower, "unlock")) {
        return ControlRefusal::unlock();
    }
    if (contains(lower, "delete")) {
        return ControlRefusal::deleteBlock();
    }
    if (contains(lower, "remove")) {
        if (hasWord(nameWords, {"app", "apps"})) {
            return ControlRefusal::removeApp();
        }
        if (hasWord(nameWords, {"lock", "locks"})) {
            return ControlRefusal::removeLock();
        }
        return ControlRefusal::removeSite();
    }
    if (hasWord(nameWords, {"end", "stop", "cancel", "finish"}) && contains(lower, "session")) {
        return ControlRefusal::endSession();
    }
    if (hasWord(nameWords, {"off", "pause"}) || contains(lower, "disable") || contains(lower, "enabled")) {
        return ControlRefusal::turnOff();
    }
    return ControlRefusal("There's no tool called " + std::string(name) + ".");
}

ControlRefusal ControlRequest::refusalForUnknownArgument(std::string_view name) {
    const std::string lower = utf8(lowerCased(name));
    if (contains(lower, "exception") || contains(lower, "allow")) {
        return ControlRefusal::exception();
    }
    if (contains(lower, "password")) {
        return ControlRefusal::password();
    }
    if (contains(lower, "remove") || contains(lower, "delete")) {
        return ControlRefusal::removeSite();
    }
    if (lower == "enabled" || contains(lower, "off")) {
        return ControlRefusal::turnOff();
    }
    return ControlRefusal("\u201C" + std::string(name) + "\u201D isn't something this tool takes.");
}

} // namespace halvenmoor
