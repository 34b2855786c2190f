// Feeds arbitrary text to the readers of what desktops leave for the app to
// read about installed and running apps: launcher scripts (whole, and as a
// shell's command text), their interpreter line, desktop entries and a
// process's cgroup file. None may crash or hang, and what they give back
// holds what their callers rely on.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/Require.h"
#include "platform/AppUnit.h"
#include "platform/DesktopEntry.h"
#include "platform/LauncherScript.h"

using namespace halvenmoor;
using halvenmoor::fuzz::require;

namespace {

void checkCommands(const std::vector<LauncherScript::Command>& commands) {
    for (const auto& command : commands) {
        require(!command.empty());
        // A program given by a relative path was made absolute, or unknown.
        if (command.front() && command.front()->find('/') != std::string::npos) {
            require(command.front()->front() == '/');
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LauncherScript::Context context{"/usr/bin/app", "/opt/app/bin/app", "/home/user", ""};
    checkCommands(LauncherScript::execCommands(text, context));
    checkCommands(LauncherScript::commandLine(text, context));
    if (const auto interpreter = LauncherScript::interpreter(text)) {
        require(!interpreter->program.empty());
    }
    if (const auto unit = AppUnit::fromControlGroups(text)) {
        require(!unit->ids.empty());
        for (const auto& id : unit->ids) {
            require(!id.empty());
        }
    }
    if (const auto entry = DesktopEntry::parse(text, "app.desktop", "/x/app.desktop")) {
        require(!entry->name.empty());
    }
    return 0;
}
