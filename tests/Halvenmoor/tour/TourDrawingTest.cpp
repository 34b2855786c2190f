// The tour's lines of text draw every mark of their letters, the dots an
// Arabic yeh carries below its line among them.

#include "Halvenmoor/tour/TourDrawing.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "Halvenmoor/look/Typography.h"

namespace halvenmoor {
namespace {

// Whether any pixel of `image` below `y` is inked.
bool inkedBelow(const QImage& image, int y) {
    for (int row = y; row < image.height(); ++row) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, row)) > 0) {
                return true;
            }
        }
    }
    return false;
}

TEST(TourDrawingTest, ALineKeepsTheMarksThatReachBelowIt) {
    for (const int size : {11, 12, 13}) {
        const QFont font = systemFont(size);
        const qreal height = QFontMetricsF(font).height();
        // "in": a final yeh, whose two dots hang below the line at these sizes.
        const QString text = QString::fromUtf8("في");
        QImage line(120, 3 * static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
        line.fill(Qt::transparent);
        QPainter painter(&line);
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawLine(painter, QRectF(0, 0, line.width(), height), leading(true) | Qt::AlignVCenter, text, font,
                 Qt::black);
        painter.end();
        // Drawn by Qt itself without a line around it.
        QImage free(line.size(), QImage::Format_ARGB32_Premultiplied);
        free.fill(Qt::transparent);
        QPainter freePainter(&free);
        freePainter.setRenderHint(QPainter::TextAntialiasing);
        freePainter.setFont(font);
        freePainter.setPen(Qt::black);
        freePainter.drawText(QRectF(0, 0, line.width(), height),
                             static_cast<int>(leading(true) | Qt::AlignVCenter | Qt::TextDontClip), text);
        freePainter.end();
        // Else the comparison could not tell a clipped line from a whole one.
        ASSERT_TRUE(inkedBelow(free, static_cast<int>(height))) << size;
        EXPECT_EQ(line, free) << size;
    }
}

} // namespace
} // namespace halvenmoor
