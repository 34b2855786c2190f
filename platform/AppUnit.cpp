#include "platform/AppUnit.h"

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

std::optional<AppUnit> snapUnit(std::string_view name) {
    if (!name.ends_with(".scope") && !name.ends_with(".service")) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(5); // after "snap."
    const auto dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos) {
        return std::nullopt;
    }
    return AppUnit{AppUnit::Kind::snap, {std::string(rest.substr(0, dot))}};
}

// The part between "app-" and the unit's own number, if the name has the
// form of an app's unit.
std::optional<std::string_view> desktopCore(std::string_view name) {
    std::string_view core = name.substr(4); // after "app-"
    if (core.ends_with(".scope")) {
        core.remove_suffix(6);
        const auto dash = core.rfind('-');
        if (dash == std::string_view::npos || dash + 1 == core.size()) {
            return std::nullopt;
        }
        core = core.substr(0, dash);
    } else if (core.ends_with(".service")) {
        core.remove_suffix(8);
        if (const auto at = core.rfind('@'); at != std::string_view::npos) {
            core = core.substr(0, at);
        }
    } else if (core.ends_with(".slice")) {
        core.remove_suffix(6);
    } else {
        return std::nullopt;
    }
    if (core.empty()) {
        return std::nullopt;
    }
    return core;
}

} // namespace

std::string AppUnit::unescape(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int high = hexDigitValue(name[i + 2]);
            const int low = hexDigitValue(name[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

std::optional<AppUnit> AppUnit::fromUnitName(std::string_view name) {
    if (name.starts_with("snap.")) {
        return snapUnit(name);
    }
    if (!name.starts_with("app-")) {
        return std::nullopt;
    }
    const auto core = desktopCore(name);
    if (!core) {
        return std::nullopt;
    }
    AppUnit unit;
    // The dashes of the id itself are escaped, so the first plain dash ends
    // the launcher's name.
    const auto dash = core->find('-');
    if (dash != std::string_view::npos && dash + 1 < core->size()) {
        unit.ids.push_back(unescape(core->substr(dash + 1)));
    }
    std::string whole = unescape(*core);
    if (unit.ids.empty() || unit.ids.front() != whole) {
        unit.ids.push_back(std::move(whole));
    }
    return unit;
}

std::optional<AppUnit> AppUnit::fromControlGroups(std::string_view text) {
    std::string_view unified;
    std::string_view legacy;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        const std::string_view line =
            text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (line.starts_with("0::")) {
            unified = line.substr(3);
        } else if (const auto systemd = line.find(":name=systemd:"); systemd != std::string_view::npos) {
            legacy = line.substr(systemd + 14);
        }
    }
    std::string_view path = unified.size() > 1 ? unified : legacy;
    while (!path.empty()) {
        const auto slash = path.rfind('/');
        const std::string_view component = slash == std::string_view::npos ? path : path.substr(slash + 1);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
        if (auto unit = fromUnitName(component)) {
            return unit;
        }
    }
    return std::nullopt;
}

} // namespace halvenmoor
