#pragma once

// Shared by the benchmarks that run the system's sockets: a fresh home and
// data folder for this program and the ones it starts, so a running app is
// never touched. Removed with everything in it at the end.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace halvenmoor::bench {

class TemporaryHome {
  public:
    // Exits the benchmark when the folder can't be made.
    TemporaryHome() {
        char folder[] = "/tmp/hm-bench-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            std::fprintf(stderr, "couldn't make a temporary folder\n");
            std::exit(1);
        }
        path_ = folder;
        ::setenv("XDG_DATA_HOME", folder, 1);
        ::setenv("HOME", folder, 1);
    }
    ~TemporaryHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

  private:
    std::string path_;
};

} // namespace halvenmoor::bench
