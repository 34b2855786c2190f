// Pictures of the open control's faces, in every look.

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Halvenmoor/opens/OpenControl.h"
#include "Halvenmoor/text/Localized.h"
#include "tests/Halvenmoor/ui/LongNames.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;
using testing::sampleBlock;

class OpensScreensTest : public testing::ScreenTest {};

// The open control's four faces.
TEST_F(OpensScreensTest, OpenControls) {
    const std::vector<std::pair<QString, OpenState>> faces{
        {QStringLiteral("available"), OpenState{OpenState::Available{2, 3, 5}}},
        {QStringLiteral("open"), OpenState{OpenState::Open{Date::now() + 272, 300}}},
        {QStringLiteral("spent"), OpenState{OpenState::Spent{}}},
        {QStringLiteral("paused"), OpenState{OpenState::Paused{}}},
    };
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        QWidget strip;
        auto* column = new QVBoxLayout(&strip);
        column->setContentsMargins(16, 16, 16, 16);
        for (const auto& [name, face] : faces) {
            OpenControlServices services;
            services.state = [face = face](const Block&, Date) { return std::optional<OpenState>(face); };
            column->addWidget(
                new OpenControl(services, sampleBlock(testing::longNames::block, false), &strip));
        }
        strip.resize(360, 160);
        strip.show();
        save(strip, QStringLiteral("open-controls-%1").arg(look.name()));
        testing::expectLanguageFollows(strip, QStringLiteral("open-controls-%1").arg(look.name()),
                                       testing::longNames::userTexts());
    }
}

} // namespace
} // namespace halvenmoor
