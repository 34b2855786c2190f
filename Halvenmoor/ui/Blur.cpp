#include "Halvenmoor/ui/Blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QPainter>

namespace halvenmoor {

namespace {

// The widths of three box blurs that together come close to a Gaussian of
// standard deviation sigma.
std::array<int, 3> boxWidths(qreal sigma) {
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const qreal m = (12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4);
    const int lowerCount = static_cast<int>(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i) {
        widths[i] = i < lowerCount ? lower : upper;
    }
    return widths;
}

// One box blur of half-width `reach` along each row of a w × h picture of
// four float channels a pixel; beyond the ends counts as 0.
void blurRows(const float* from, float* to, int w, int h, int reach) {
    const float scale = 1.0f / static_cast<float>(2 * reach + 1);
    for (int y = 0; y < h; ++y) {
        const float* in = from + static_cast<std::size_t>(y) * w * 4;
        float* out = to + static_cast<std::size_t>(y) * w * 4;
        std::array<float, 4> sum{};
        for (int x = 0; x < std::min(reach, w); ++x) {
            for (int c = 0; c < 4; ++c) {
                sum[c] += in[x * 4 + c];
            }
        }
        for (int x = 0; x < w; ++x) {
            if (x + reach < w) {
                for (int c = 0; c < 4; ++c) {
                    sum[c] += in[(x + reach) * 4 + c];
                }
            }
            if (x - reach - 1 >= 0) {
                for (int c = 0; c < 4; ++c) {
                    sum[c] -= in[(x - reach - 1) * 4 + c];
                }
            }
            for (int c = 0; c < 4; ++c) {
                out[x * 4 + c] = sum[c] * scale;
            }
        }
    }
}

// The same down each column, a whole row at a time so memory is read in order.
void blurColumns(const float* from, float* to, int w, int h, int reach) {
    const float scale = 1.0f / static_cast<float>(2 * reach + 1);
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<float> sum(row, 0.0f);
    float* total = sum.data();
    const auto add = [&](int y) {
        const float* in = from + static_cast<std::size_t>(y) * row;
        for (std::size_t k = 0; k < row; ++k) {
            total[k] += in[k];
        }
    };
    const auto remove = [&](int y) {
        const float* in = from + static_cast<std::size_t>(y) * row;
        for (std::size_t k = 0; k < row; ++k) {
            total[k] -= in[k];
        }
    };
    for (int y = 0; y < std::min(reach, h); ++y) {
        add(y);
    }
    for (int y = 0; y < h; ++y) {
        if (y + reach < h) {
            add(y + reach);
        }
        if (y - reach - 1 >= 0) {
            remove(y - reach - 1);
        }
        float* out = to + static_cast<std::size_t>(y) * row;
        for (std::size_t k = 0; k < row; ++k) {
            out[k] = total[k] * scale;
        }
    }
}

} // namespace

QImage blurred(const QImage& image, qreal sigma) {
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || source.isNull()) {
        return source;
    }
    const int w = source.width();
    const int h = source.height();
    // The passes work in floats, so the faint ends of a wide blur survive.
    // The buffers are kept for the next blur: fresh memory costs more than
    // the blur itself.
    thread_local std::vector<float> pixels;
    thread_local std::vector<float> other;
    const std::size_t needed = static_cast<std::size_t>(w) * h * 4;
    if (pixels.size() < needed) {
        pixels.resize(needed);
        other.resize(needed);
    }
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        float* pixel = &pixels[static_cast<std::size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x, pixel += 4) {
            pixel[0] = static_cast<float>(qAlpha(line[x]));
            pixel[1] = static_cast<float>(qRed(line[x]));
            pixel[2] = static_cast<float>(qGreen(line[x]));
            pixel[3] = static_cast<float>(qBlue(line[x]));
        }
    }
    for (const int boxWidth : boxWidths(sigma)) {
        const int reach = (boxWidth - 1) / 2;
        if (reach > 0) {
            blurRows(pixels.data(), other.data(), w, h, reach);
            blurColumns(other.data(), pixels.data(), w, h, reach);
        }
    }
    const auto channel = [](float value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); };
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float* pixel = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            const int alpha = channel(pixel[0]);
            line[x] = qRgba(std::min(channel(pixel[1]), alpha), std::min(channel(pixel[2]), alpha),
                            std::min(channel(pixel[3]), alpha), alpha);
        }
    }
    return source;
}

namespace {

Glow glowFrom(QImage shape, QPointF shapeOrigin, const QColor& colour, qreal radius, qreal devicePixelRatio) {
    const qreal sigma = radius / 2 * devicePixelRatio;
    const int pad = static_cast<int>(std::ceil(3 * sigma));
    QImage canvas(shape.width() + 2 * pad, shape.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.drawImage(pad, pad, shape);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(canvas.rect(), colour);
    }
    QImage soft = blurred(canvas, sigma);
    soft.setDevicePixelRatio(devicePixelRatio);
    return {QPixmap::fromImage(soft), shapeOrigin - QPointF(pad, pad) / devicePixelRatio};
}

} // namespace

Glow glowOf(const QPainterPath& shape, const QColor& colour, qreal radius, qreal devicePixelRatio) {
    const QRectF bounds = shape.boundingRect();
    const QSize pixels = (bounds.size() * devicePixelRatio).toSize() + QSize(2, 2);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.translate(-bounds.topLeft());
        painter.fillPath(shape, Qt::black);
    }
    return glowFrom(image, bounds.topLeft(), colour, radius, devicePixelRatio);
}

Glow glowOf(const QImage& image, const QColor& colour, qreal radius, qreal devicePixelRatio) {
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    return glowFrom(plain, QPointF(0, 0), colour, radius, devicePixelRatio);
}

} // namespace halvenmoor
