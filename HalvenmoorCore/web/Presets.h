#pragma once

// The built-in site categories: one list of host names per category, read
// from resource files once per process. The adult category has no list of its
// own; it is the hashed list of the adult filter.

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/PresetID.h"

namespace halvenmoor {

struct Presets {
    using Lists = std::map<PresetID, std::vector<std::string>>;

    // The categories offered for import into a site list, in alphabetical
    // order of their raw values; adult is never offered.
    static constexpr std::array<PresetID, 11> importable{
        PresetID::dating,   PresetID::distractions, PresetID::email,   PresetID::gambling,
        PresetID::games,    PresetID::news,         PresetID::proxies, PresetID::search,
        PresetID::shopping, PresetID::social,       PresetID::video};

    // The hosts of a category, in file order and exactly as the file gives
    // them (repeats included); empty for adult and for a category whose file
    // is missing or can't be decoded.
    static const std::vector<std::string>& domains(PresetID preset);

    // How many sites a category holds: the number of keys of the hashed adult
    // list for adult, the length of the list for the others.
    static std::size_t count(PresetID preset);

    // The lists of a folder holding one "<raw value>.json" per category (an
    // array of strings each). A file that is missing, unreadable or not such
    // an array leaves its category out; adult is never read.
    static Lists load(const std::filesystem::path& folder);

    // The lists read from the resource folder on first use, safely when
    // first reached from several threads, and kept for the life of the
    // process.
    static const Lists& builtIn();
};

} // namespace halvenmoor
