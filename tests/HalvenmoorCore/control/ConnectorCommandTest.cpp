#include "HalvenmoorCore/control/ConnectorCommand.h"

#include <cstdio>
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

TEST(ConnectorCommandTest, AShellReadsTheQuotedPathBackAsItIs) {
    const std::vector<std::string> paths{
        "/usr/bin/halvenmoor-mcp",         "/home/sam/My Apps/halvenmoor-mcp", "/home/sam/$(echo no)/`id`;x",
        "/home/sam's apps/\"q\" \\ $HOME", "/opt/new\nline/*/halvenmoor-mcp",
    };
    const std::size_t prefix = ConnectorCommand::prefix.size();
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string word = ConnectorCommand::registration(path).substr(prefix);
        FILE* shell = ::popen(("printf %s " + word).c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string printed;
        char buffer[256];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) {
            printed.append(buffer, got);
        }
        EXPECT_EQ(::pclose(shell), 0);
        EXPECT_EQ(printed, path);
    }
}

} // namespace
} // namespace halvenmoor
