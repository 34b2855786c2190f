#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

namespace halvenmoor {

// Replaces the file at `target` with `bytes` in one step, readable by the user
// alone (0600): a temporary file "<target>.tmp-<UUID>" is made beside it
// (O_CREAT | O_EXCL | O_NOFOLLOW, then fchmod), written whole, synced and
// renamed over the target, and the folder is synced. The folder must exist.
// On any failure the target keeps its old contents and no temporary file is
// left, and the failure names the step and its errno.
struct WriteFailure {
    enum class Step {
        temporary, // making, writing, syncing or closing the temporary file
        rename,    // putting it in the target's place
    };
    Step step = Step::temporary;
    std::error_code code;
};
[[nodiscard]] std::optional<WriteFailure> writeSecurely(std::string_view bytes,
                                                        const std::filesystem::path& target);

// The two halves of writeSecurely, for a caller that has more to do between
// them. writeTemporary: the temporary file beside `target`, written whole and
// synced, not yet in its place; its path, or the failure (no file is left).
// putInPlace: renames it over `target` and syncs the folder; on failure the
// temporary file is removed and the target keeps its old contents.
[[nodiscard]] std::variant<std::filesystem::path, WriteFailure>
writeTemporary(std::string_view bytes, const std::filesystem::path& target);
[[nodiscard]] std::optional<WriteFailure> putInPlace(const std::filesystem::path& temporary,
                                                     const std::filesystem::path& target);

// Syncs a folder after a rename in it; a folder that can't be synced only
// weakens the rename's guarantee across a power cut, and fails nothing.
void syncFolder(const std::filesystem::path& folder);

// Removes the temporary files writeSecurely left beside `target` when the
// process was killed between making one and the rename: only names of the
// exact form "<target's name>.tmp-<UUID>", only in the target's folder.
// Call it when the file's only writer opens, never while a write may run.
// Returns how many it removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& target);

} // namespace halvenmoor
