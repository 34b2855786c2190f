/*
 * Measures and paints a code that wraps at any character. Both use the same font, flags and inset,
 * so the height given to the layout matches the lines drawn; changing one without the other would
 * cut or misplace the text.
 */
#include "Halvenmoor/ui/CodeText.h"

#include <algorithm>

#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"

namespace halvenmoor {

namespace {

// AlignAbsolute keeps left as left even where the layout runs right to left.
constexpr int textFlags = Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop | Qt::AlignAbsolute;

} // namespace

CodeText::CodeText(const QString& code, bool boxed, int maxLines, QWidget* parent)
    : QWidget(parent), code_(code), boxed_(boxed), maxLines_(maxLines) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setLayoutDirection(Qt::LeftToRight);
}

void CodeText::setCode(const QString& code) {
    if (code == code_) {
        return;
    }
    code_ = code;
    updateGeometry();
    update();
}

int CodeText::heightForWidth(int width) const {
    const QFontMetrics metrics(monospacedFont(13));
    // The width left for text is kept at 1 or more: a boxed text at width 20 would otherwise get
    // 20 - 24 = -4. The large height leaves the wrapped text room to grow.
    int height = metrics.boundingRect(QRect(0, 0, std::max(1, width - 2 * inset()), 100000), textFlags, code_)
                     .height();
    if (maxLines_ > 0) {
        // With maxLines 2 and a line spacing of 16, a text of five lines counts as 32 high; the
        // clip in paintEvent hides the rest.
        height = std::min(height, metrics.lineSpacing() * maxLines_);
    }
    return height + 2 * inset();
}

QSize CodeText::sizeHint() const {
    return QSize(320, heightForWidth(320));
}

QSize CodeText::minimumSizeHint() const {
    return QSize(80, QFontMetrics(monospacedFont(13)).lineSpacing() + 2 * inset());
}

void CodeText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (boxed_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::contrast, 0.06));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QRect area = rect().adjusted(inset(), inset(), -inset(), -inset());
    painter.setClipRect(area);
    painter.setPen(color(PaletteColor::ink));
    painter.setFont(monospacedFont(13));
    painter.drawText(area, textFlags, code_);
}

} // namespace halvenmoor
