#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/FileRead.h"

namespace halvenmoor {

// This process's own executable; empty when /proc can't tell.
std::filesystem::path executablePath();

// The folder of read-only resources (word list, verses, presets, the hashed
// adult list, text tables): $HALVENMOOR_RESOURCES when set, else
// <executable's folder>/../share/halvenmoor.
std::filesystem::path resourceDirectory();

// The path of a resource by its relative name ("Presets/adult.bin"), or none
// when the file isn't there.
std::optional<std::filesystem::path> resourcePath(std::string_view relativeName);

// A whole resource file, or none when it is missing or unreadable.
std::optional<std::string> readResource(std::string_view relativeName);

} // namespace halvenmoor
