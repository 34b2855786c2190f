// Pictures of the Claude section of the settings, in every look.

#include <QApplication>

#include <gtest/gtest.h>

#include "Halvenmoor/control/ClaudeSection.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/shell/SectionPage.h"
#include "Halvenmoor/text/Localized.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;

class ControlScreensTest : public testing::ScreenTest {};

TEST_F(ControlScreensTest, ClaudeSectionInTheSettings) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::ScratchDefaults defaults;
        MainWindow window;
        auto* root = new RootView(*defaults);
        auto* settings = new SectionPage(AppSection::settings);
        // A long path with a space: quoted, and shown whole over two lines.
        auto* section = new ClaudeSection(
            QStringLiteral("/home/sam/Applications/Halven Moor 1.3.2/usr/local/bin/halvenmoor-mcp"), nullptr);
        settings->addContent(section);
        root->setSectionScreen(AppSection::settings, settings);
        root->navigation().select(AppSection::settings);
        window.setContent(root);
        window.resize(1000, 680);
        window.show();
        save(window, QStringLiteral("main-settings-claude-%1").arg(look.name()));
        EXPECT_EQ(section->commandLabel()->text(), section->command());
        EXPECT_GT(section->commandLabel()->height(),
                  section->commandLabel()->fontMetrics().lineSpacing() * 3 / 2);
        section->copy();
        save(*section, QStringLiteral("claude-section-copied-%1").arg(look.name()));
    }
}

} // namespace
} // namespace halvenmoor
