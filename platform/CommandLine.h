#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// The arguments of a /proc/<pid>/cmdline text: separated by NUL bytes, the
// last one ended by one too (a missing final NUL is read the same). Empty
// arguments in between are kept.
std::vector<std::string> splitCommandLine(std::string_view text);

} // namespace halvenmoor
