#include "Halvenmoor/settings/Updater.h"

#include <gtest/gtest.h>

#include "Halvenmoor/settings/UpdatesSection.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/support/Base64.h"

namespace halvenmoor {
namespace {

TEST(UpdaterTest, StartsOnlyWithAKeyOfExactly32Bytes) {
    const struct {
        std::string key;
        bool started;
    } cases[] = {
        {base64Encode(Bytes(32, 7)), true},
        {"", false},
        {base64Encode(Bytes(31, 7)), false},
        {base64Encode(Bytes(33, 7)), false},
        {"!!not base64", false},
    };
    for (const auto& c : cases) {
        Updater updater({"1.0", "https://example.org/appcast.xml", c.key});
        EXPECT_EQ(updater.started(), c.started) << c.key;
        updater.setAvailable(QStringLiteral("2.0"));
        EXPECT_EQ(updater.offeredVersion().has_value(), c.started) << c.key;
    }
}

TEST(UpdaterTest, LaterPutsOffThatVersionOnly) {
    Updater updater({"1.0", "https://example.org/appcast.xml", base64Encode(Bytes(32, 7))});
    int changes = 0;
    QObject::connect(&updater, &Updater::offeredVersionChanged, [&] { ++changes; });
    updater.setAvailable(QStringLiteral("2.0"));
    EXPECT_EQ(updater.offeredVersion(), QStringLiteral("2.0"));
    updater.dismiss();
    EXPECT_EQ(updater.offeredVersion(), std::nullopt);
    updater.setAvailable(QStringLiteral("2.0")); // found again: still put off
    EXPECT_EQ(updater.offeredVersion(), std::nullopt);
    updater.setAvailable(QStringLiteral("2.1"));
    EXPECT_EQ(updater.offeredVersion(), QStringLiteral("2.1"));
    EXPECT_EQ(changes, 3);
}

TEST(UpdaterTest, AboutShowsTheVersionOrADash) {
    Updater known({"0.1.0", "", ""});
    EXPECT_EQ(UpdatesSection(known).row()->label()->text(), "Version 0.1.0");
    Updater unknown({std::nullopt, "", ""});
    EXPECT_EQ(UpdatesSection(unknown).row()->label()->text(), QStringLiteral("Version —"));
}

} // namespace
} // namespace halvenmoor
