/*
 * Finds the ".app" folders around a path by its text alone, and consults the file system only to
 * compare executables. apps() builds on the rest: it takes the enclosing bundles, asks the caller
 * for the innermost one's main executable and compares both paths through resolved().
 */
#include "HalvenmoorCore/web/BundlePath.h"

#include <filesystem>
#include <system_error>

namespace halvenmoor {

std::vector<std::string> BundlePath::appBundles(std::string_view path) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = path.find('/', start);
        pieces.push_back(
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    std::vector<std::string> bundles;
    if (pieces.size() < 2) {
        return bundles;
    }
    // Stops before the last piece: "/A.app/B.app/run" gives "/A.app" and "/A.app/B.app", while
    // "/A.app" alone gives nothing.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (pieces[i].ends_with(".app")) {
            // The pieces up to here joined with "/" are exactly the path's prefix.
            std::size_t end = static_cast<std::size_t>(pieces[i].data() - path.data()) + pieces[i].size();
            bundles.emplace_back(path.substr(0, end));
        }
    }
    return bundles;
}

std::optional<std::string> BundlePath::appBundle(std::string_view path) {
    auto bundles = appBundles(path);
    if (bundles.empty()) {
        return std::nullopt;
    }
    return std::move(bundles.back());
}

std::string BundlePath::resolved(std::string_view path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The error overloads keep this from throwing on file system errors; each failure falls back
    // to a form made from the text alone.
    fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) {
        absolute = fs::path(path);
    }
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) {
        canonical = absolute.lexically_normal();
    }
    std::string text = canonical.string();
    // "/a/b/" and "/a/b" name the same file.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::vector<std::string> BundlePath::apps(std::string_view executable, const MainExecutable& mainExecutable) {
    auto bundles = appBundles(executable);
    // Calling an empty std::function would throw, so a missing lookup counts as no match.
    if (bundles.empty() || !mainExecutable) {
        return {};
    }
    auto main = mainExecutable(bundles.back());
    if (!main) {
        return {};
    }
    if (resolved(*main) != resolved(executable)) {
        return {};
    }
    return bundles;
}

} // namespace halvenmoor
