#include "Halvenmoor/control/ClaudeSection.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

TEST(ClaudeSectionTest, CopiesTheCommandEveryTimeAndThenReadsCopied) {
    testing::LanguageScope language(AppLanguage::Choice::arabic);
    ClaudeSection section(QStringLiteral("/opt/Halven Moor/bin/halvenmoor-mcp"), nullptr);
    const QString command =
        QStringLiteral(R"(claude mcp add --scope user halvenmoor -- "/opt/Halven Moor/bin/halvenmoor-mcp")");
    EXPECT_EQ(section.command(), command);
    EXPECT_EQ(section.copyButton()->text(), localized(QStringLiteral("Copy")));
    EXPECT_FALSE(section.copied());
    // The command reads left to right in an Arabic window too.
    EXPECT_EQ(section.commandLabel()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(section.commandLabel()->command(), command);
    // Whole, as it would be pasted.
    EXPECT_EQ(section.commandLabel()->text(), command);
    EXPECT_TRUE(section.commandLabel()->wordWrap());

    for (int press = 0; press < 2; ++press) {
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        section.copyButton()->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), command);
        EXPECT_TRUE(section.copied());
        EXPECT_EQ(section.copyButton()->text(), localized(QStringLiteral("Copied")));
    }
    EXPECT_NE(localized(QStringLiteral("Copied")), QStringLiteral("Copied"));
}

TEST(ClaudeSectionTest, NamesTheConnectorBesideTheApp) {
    const ClaudeSection section;
    EXPECT_EQ(section.command(), QStringLiteral("claude mcp add --scope user halvenmoor -- ") +
                                     ClaudeSection::defaultExecutable());
    EXPECT_TRUE(ClaudeSection::defaultExecutable().endsWith(QStringLiteral("/halvenmoor-mcp")));
}

} // namespace
} // namespace halvenmoor
