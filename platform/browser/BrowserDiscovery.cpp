#include "platform/browser/BrowserDiscovery.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>

#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

const std::array<Browser, 7> knownTable{{
    {"com.apple.Safari", "Safari"},
    {"com.google.Chrome", "Chrome"},
    {"com.microsoft.edgemac", "Edge"},
    {"com.brave.Browser", "Brave"},
    {"com.operasoftware.Opera", "Opera"},
    {"company.thebrowser.Browser", "Arc"},
    {"com.vivaldi.Vivaldi", "Vivaldi"},
}};

const std::array<Browser, 6> unreadableTable{{
    {"org.mozilla.firefox", "Firefox"},
    {"org.mozilla.firefoxdeveloperedition", "Firefox Developer Edition"},
    {"org.mozilla.nightly", "Firefox Nightly"},
    {"app.zen-browser.zen", "Zen"},
    {"com.duckduckgo.macos.browser", "DuckDuckGo"},
    {"org.torproject.torbrowser", "Tor Browser"},
}};

// The browsers the extension's bridge can be connected to: the Chromium
// family. They answer the window, tab and address questions of the scripts.
const std::array<std::string_view, 6> connectableTable{
    "org.chromium.Chromium", "com.google.Chrome",       "com.microsoft.edgemac",
    "com.brave.Browser",     "com.operasoftware.Opera", "com.vivaldi.Vivaldi",
};

// What a connectable browser answers to, written as the scripting
// definitions that the browser probe reads.
constexpr std::string_view connectableDefinition =
    R"(<dictionary><suite name="Browser"><class name="tab"><property name="URL" type="text"/></class></suite></dictionary>)";

const Browser* findIn(std::span<const Browser> table, std::string_view id) {
    auto found = std::ranges::find(table, id, &Browser::id);
    return found == table.end() ? nullptr : &*found;
}

std::vector<std::string> listValues(const std::map<std::string, std::string>& group, const std::string& key) {
    std::vector<std::string> values;
    auto found = group.find(key);
    if (found == group.end())
        return values;
    std::stringstream stream(found->second);
    std::string value;
    while (std::getline(stream, value, ';'))
        if (!value.empty())
            values.push_back(value);
    return values;
}

bool nameBefore(const std::string& a, const std::string& b) {
    // UTF-8 bytes sort in the order of the scalar values they encode.
    return normalizedNFC(a) < normalizedNFC(b);
}

} // namespace

std::span<const Browser> BrowserDiscovery::knownBrowsers() {
    return knownTable;
}

std::span<const Browser> BrowserDiscovery::unreadableBrowsers() {
    return unreadableTable;
}

bool BrowserDiscovery::isConnectable(std::string_view id) {
    return std::ranges::find(connectableTable, id) != connectableTable.end();
}

bool BrowserDiscovery::browserOrder(const Browser& a, const Browser& b) {
    auto rank = [](const Browser& browser) {
        auto found = std::ranges::find(knownTable, browser.id, &Browser::id);
        return found - knownTable.begin();
    };
    const auto ra = rank(a);
    const auto rb = rank(b);
    if (ra != rb)
        return ra < rb;
    return nameBefore(a.name, b.name);
}

bool BrowserDiscovery::isScriptSafe(std::string_view id) {
    if (id.empty() || id.size() > 155)
        return false;
    return std::ranges::all_of(id, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.';
    });
}

BrowserProbe BrowserDiscovery::probe(const DesktopEntry& entry) {
    BrowserProbe probe;
    FileRead text = readFile(entry.file);
    auto group = text ? DesktopEntry::readGroup(*text) : std::nullopt;
    if (group) {
        constexpr std::string_view schemePrefix = "x-scheme-handler/";
        for (const auto& type : listValues(*group, "MimeType")) {
            const std::string lower = lowercased(type);
            if (lower.starts_with(schemePrefix))
                probe.schemes.insert(lower.substr(schemePrefix.size()));
            else if (lower == "text/html")
                probe.documents.insert("public.html");
        }
        const auto categories = listValues(*group, "Categories");
        if (std::ranges::find(categories, "WebBrowser") != categories.end())
            probe.activities.insert("NSUserActivityTypeBrowsingWeb");
    }
    if (isConnectable(entry.bundleID))
        probe.scripting = std::string(connectableDefinition);
    for (const auto& executable : entry.executables) {
        std::error_code error;
        if (std::filesystem::exists(executable.parent_path() / "libxul.so", error))
            probe.isGecko = true;
    }
    return probe;
}

InstalledBrowsers BrowserDiscovery::installedBrowsers(const DesktopAppIndex& apps, std::string_view ownID) {
    std::map<std::string, Browser> readable;
    std::map<std::string, Browser> unreadable;
    for (const auto& entry : apps.entries()) {
        const std::string& id = entry.bundleID;
        if (id.empty() || id == ownID || readable.contains(id) || unreadable.contains(id))
            continue;
        const BrowserProbe probed = probe(entry);
        if (!probed.schemes.contains("https"))
            continue; // opens no https address
        bool canRead = false;
        if (findIn(knownTable, id)) {
            canRead = true;
        } else {
            auto kind = probed.kind();
            if (!kind)
                continue;
            canRead = *kind == BrowserProbe::Kind::connectable;
        }
        std::string name = entry.name;
        if (const Browser* known = findIn(knownTable, id))
            name = known->name;
        else if (const Browser* listed = findIn(unreadableTable, id))
            name = listed->name;
        Browser browser{id, std::move(name)};
        if (canRead && isScriptSafe(id))
            readable.emplace(id, std::move(browser));
        else
            unreadable.emplace(id, std::move(browser));
    }
    for (const auto& browser : unreadableTable) {
        if (readable.contains(browser.id))
            continue;
        const bool present = std::ranges::any_of(
            apps.entries(), [&](const DesktopEntry& e) { return e.bundleID == browser.id; });
        if (present)
            unreadable[browser.id] = browser;
    }
    InstalledBrowsers result;
    for (auto& [id, browser] : readable)
        result.installed.push_back(std::move(browser));
    for (auto& [id, browser] : unreadable)
        result.unsupported.push_back(std::move(browser));
    std::ranges::stable_sort(result.installed, browserOrder);
    std::ranges::stable_sort(result.unsupported,
                             [](const Browser& a, const Browser& b) { return nameBefore(a.name, b.name); });
    return result;
}

} // namespace halvenmoor
