#pragma once

// Shared by the fuzz targets: a broken promise stops the run where the
// fuzzer sees it and keeps the input.

#include <cstdlib>

namespace halvenmoor::fuzz {

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace halvenmoor::fuzz
