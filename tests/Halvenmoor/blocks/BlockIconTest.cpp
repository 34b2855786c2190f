#include "Halvenmoor/ui/BlockIcon.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Halvenmoor/blocks/BlockIconPicker.h"
#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {
namespace {

TEST(BlockIconTest, EveryArtHasItsPictureAndAMenuImage) {
    for (const BlockArt art : allBlockArts) {
        EXPECT_TRUE(resourcePath(blockArtResource(art).toStdString())) << blockArtResource(art).toStdString();
        const QPixmap image = blockArtImage(art, 2);
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(18, 18));
        // Drawn: some pixel is not transparent.
        const QImage pixels = image.toImage();
        bool drawn = false;
        for (int y = 0; y < pixels.height() && !drawn; ++y) {
            for (int x = 0; x < pixels.width() && !drawn; ++x) {
                drawn = qAlpha(pixels.pixel(x, y)) > 0;
            }
        }
        EXPECT_TRUE(drawn) << rawValue(art);
    }
}

TEST(BlockIconTest, TheTileFollowsItsIconText) {
    BlockIcon tile(QStringLiteral("book"), 46);
    EXPECT_EQ(tile.size(), QSize(46, 46));
    EXPECT_EQ(tile.art(), BlockArt::study);
    tile.setIcon(QStringLiteral("star"));
    EXPECT_EQ(tile.art(), BlockArt::lock);
    EXPECT_TRUE(tile.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(BlockIconPickerTest, MarksTheCurrentArtAndEmitsThePictureName) {
    struct Case {
        QString icon;
        BlockArt marked;
        BlockArt pressed;
        QString emitted;
    };
    const Case cases[] = {
        {QStringLiteral("book"), BlockArt::study, BlockArt::lock, QStringLiteral("block-default")},
        {QStringLiteral("block-study"), BlockArt::study, BlockArt::night, QStringLiteral("block-night")},
        {QStringLiteral(""), BlockArt::lock, BlockArt::location, QStringLiteral("block-location")},
    };
    for (const auto& c : cases) {
        auto* picker = new BlockIconPicker(c.icon);
        picker->setAttribute(Qt::WA_DeleteOnClose, false);
        picker->show();
        ASSERT_EQ(picker->cells().size(), allBlockArts.size());
        int marked = 0;
        for (std::size_t i = 0; i < allBlockArts.size(); ++i) {
            EXPECT_EQ(picker->cells()[i]->art(), allBlockArts[i]);
            if (picker->cells()[i]->isSelected()) {
                ++marked;
                EXPECT_EQ(picker->cells()[i]->art(), c.marked);
            }
        }
        EXPECT_EQ(marked, 1);
        QSignalSpy chosen(picker, &BlockIconPicker::chosen);
        picker->cells()[static_cast<std::size_t>(c.pressed)]->click();
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(chosen.at(0).at(0).toString(), c.emitted);
        EXPECT_FALSE(picker->isVisible());
        delete picker;
    }
}

} // namespace
} // namespace halvenmoor
