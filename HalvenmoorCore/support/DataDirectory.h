#pragma once

#include <filesystem>
#include <stdexcept>

namespace halvenmoor {

// The user's data folder could not be found or made.
class DataDirectoryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// $XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share
// (the home folder from $HOME, else the user database). Throws
// DataDirectoryError when there is no home folder.
std::filesystem::path dataHome();

// The folder that holds the system's files: <dataHome>/Halvenmoor. Only names
// it; nothing is created.
std::filesystem::path dataDirectory();

// <dataDirectory>/browsers.sock: where the app listens for the browsers'
// bridges, and where each bridge finds it. Only names it.
std::filesystem::path browserSocketPath();

// dataDirectory(), made first when it is missing: it and any missing folder
// above it are created with mode 0700. Throws DataDirectoryError when it can't
// be made, or something other than a folder is in its place.
std::filesystem::path createDataDirectory();

} // namespace halvenmoor
