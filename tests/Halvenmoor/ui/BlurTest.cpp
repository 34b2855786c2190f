#include "Halvenmoor/ui/Blur.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

QImage clearImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The spread of alpha along one row around its middle, as a standard deviation.
double spreadOfRow(const QImage& image, int row) {
    double total = 0;
    double moment = 0;
    double middle = (image.width() - 1) / 2.0;
    for (int x = 0; x < image.width(); ++x) {
        const double alpha = qAlpha(image.pixel(x, row));
        total += alpha;
        moment += alpha * (x - middle) * (x - middle);
    }
    return std::sqrt(moment / total);
}

TEST(Blur, SpreadsLikeAGaussianOfTheGivenDeviation) {
    // A vertical line of full opacity, blurred, spreads sideways by about sigma.
    for (const double sigma : {2.0, 5.0, 12.0}) {
        QImage image = clearImage(161, 21);
        for (int y = 0; y < image.height(); ++y) {
            image.setPixel(80, y, qRgba(255, 255, 255, 255));
        }
        const QImage soft = blurred(image, sigma);
        EXPECT_NEAR(spreadOfRow(soft, 10), sigma, 0.15 * sigma) << sigma;
        // Symmetric about the line.
        EXPECT_EQ(qAlpha(soft.pixel(70, 10)), qAlpha(soft.pixel(90, 10))) << sigma;
    }
}

TEST(Blur, LeavesTheImageAloneWithoutARadiusAndTakesNothingFromBeyondItsEdges) {
    QImage full(40, 40, QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::white);
    EXPECT_EQ(blurred(full, 0), full);
    const QImage soft = blurred(full, 4);
    // The middle stays opaque; the corners take in the clear beyond the edges.
    EXPECT_EQ(qAlpha(soft.pixel(20, 20)), 255);
    EXPECT_LT(qAlpha(soft.pixel(0, 0)), 128);
    EXPECT_GT(qAlpha(soft.pixel(0, 0)), 0);
}

TEST(Blur, AGlowReachesBeyondItsShape) {
    QPainterPath square;
    square.addRect(10, 10, 20, 20);
    const Glow glow = glowOf(square, Qt::red, 12, 1);
    EXPECT_LT(glow.offset.x(), 10);
    EXPECT_LT(glow.offset.y(), 10);
    const QImage image = glow.pixmap.toImage();
    // The glow is red, strongest over the shape and faint just outside it.
    const QPoint centre = (QPointF(20, 20) - glow.offset).toPoint();
    const QPoint outside = (QPointF(33, 20) - glow.offset).toPoint();
    EXPECT_GT(qAlpha(image.pixel(centre)), qAlpha(image.pixel(outside)));
    EXPECT_GT(qAlpha(image.pixel(outside)), 0);
    EXPECT_EQ(qGreen(image.pixel(centre)), 0);
}

} // namespace
} // namespace halvenmoor
