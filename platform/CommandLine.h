#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// The arguments of a /proc/<pid>/cmdline text: separated by NUL bytes, the
// last one ended by one too (a missing final NUL is read the same). Empty
// arguments in between are kept.
std::vector<std::string> splitCommandLine(std::string_view text);

// The name a program goes by: the file name of its path ("/usr/bin/env" is
// "env"), the whole of a bare name.
std::string_view programFileName(std::string_view path);

} // namespace halvenmoor
