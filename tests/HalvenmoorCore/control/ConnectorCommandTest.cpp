#include "HalvenmoorCore/control/ConnectorCommand.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

TEST(ConnectorCommandTest, NamesThePathAfterTheFixedPrefix) {
    struct Case {
        std::string path;
        std::string command;
    };
    const std::vector<Case> cases{
        {"/usr/bin/halvenmoor-mcp", "claude mcp add --scope user halvenmoor -- /usr/bin/halvenmoor-mcp"},
        {"/opt/Halven_Moor-1.3.2/bin/halvenmoor-mcp",
         "claude mcp add --scope user halvenmoor -- /opt/Halven_Moor-1.3.2/bin/halvenmoor-mcp"},
        {"/home/sam/My Apps/halvenmoor-mcp",
         "claude mcp add --scope user halvenmoor -- \"/home/sam/My Apps/halvenmoor-mcp\""},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(ConnectorCommand::registration(entry.path), entry.command);
    }
}

} // namespace
} // namespace halvenmoor
