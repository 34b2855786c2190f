#include "HalvenmoorCore/control/ConnectorCommand.h"

namespace halvenmoor {

std::string ConnectorCommand::registration(std::string_view executable) {
    std::string path(executable);
    if (path.find(' ') != std::string::npos) {
        path = "\"" + path + "\"";
    }
    return std::string(prefix) + path;
}

} // namespace halvenmoor
