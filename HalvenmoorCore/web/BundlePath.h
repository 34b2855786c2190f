#pragma once

// The application bundles (".app" folders) that enclose a path, and whether a
// running executable is the main executable of its bundle.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

struct BundlePath {
    // Every enclosing ".app" bundle (case-sensitive), outermost first; the
    // last piece of the path itself is not counted.
    static std::vector<std::string> appBundles(std::string_view path);

    // The innermost enclosing bundle, or none.
    static std::optional<std::string> appBundle(std::string_view path);

    // Gives a bundle's main executable path, or none.
    using MainExecutable = std::function<std::optional<std::string>(const std::string& bundle)>;

    // The bundles of a running executable (outermost first) when it is the
    // main executable of its innermost bundle, compared as files with their
    // symbolic links resolved; the empty list otherwise. A helper tool inside
    // an app therefore yields no bundle.
    static std::vector<std::string> apps(std::string_view executable, const MainExecutable& mainExecutable);

    // The path made absolute, with its symbolic links resolved as far as it
    // exists and "." and ".." pieces removed.
    static std::string resolved(std::string_view path);
};

} // namespace halvenmoor
