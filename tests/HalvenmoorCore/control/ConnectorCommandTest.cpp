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

TEST(ConnectorCommandTest, NoCharacterOfAnOddPathChangesThePastedCommand) {
    const std::string prefix(ConnectorCommand::prefix);
    struct Case {
        std::string path;
        std::string quoted;
    };
    const std::vector<Case> cases{
        {"/home/sam/$(rm -rf ~)/halvenmoor-mcp", "'/home/sam/$(rm -rf ~)/halvenmoor-mcp'"},
        {"/opt/a;b/halvenmoor-mcp", "'/opt/a;b/halvenmoor-mcp'"},
        {"/opt/`id`/halvenmoor-mcp", "'/opt/`id`/halvenmoor-mcp'"},
        {"/opt/\"quoted\" dir/halvenmoor-mcp", "'/opt/\"quoted\" dir/halvenmoor-mcp'"},
        {"/home/sam's apps/halvenmoor-mcp", "'/home/sam'\\''s apps/halvenmoor-mcp'"},
        {"/opt/back\\slash/halvenmoor-mcp", "'/opt/back\\slash/halvenmoor-mcp'"},
        {"/opt/new\nline/halvenmoor-mcp", "'/opt/new\nline/halvenmoor-mcp'"},
        {"/opt/\u00E9t\u00E9/halvenmoor-mcp", "'/opt/\u00E9t\u00E9/halvenmoor-mcp'"},
        {"", "''"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.path);
        EXPECT_EQ(ConnectorCommand::registration(entry.path), prefix + entry.quoted);
    }
}

} // namespace
} // namespace halvenmoor
