#include "Halvenmoor/ui/NameLabel.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include "Halvenmoor/ui/HoverText.h"

namespace halvenmoor {

namespace {

// The name on one line: a line break in it reads as a space.
QString oneLine(QString name) {
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name;
}

// Lays `lines` out one under another, each in `width`, aligned there in
// `direction`; gives their height. A line's height is that of the fonts its
// letters take (an Arabic name stands taller than a Latin one).
qreal layOut(QTextLayout& layout, const QStringList& lines, Qt::Alignment align,
             Qt::LayoutDirection direction, qreal width) {
    layout.setText(lines.join(QChar::LineSeparator));
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

NameLabel::NameLabel(const QString& name, const QFont& font, PaletteColor color, QWidget* parent)
    : TextLabel(name, font, color, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void NameLabel::setMaximumLines(int lines) {
    maximumLines_ = std::max(1, lines);
    updateGeometry();
    update();
}

QStringList NameLabel::linesAt(int width) const {
    const QString name = oneLine(text());
    const QFontMetricsF metrics(font());
    const qreal room = std::max(0, width);
    if (maximumLines_ == 1 || name.isEmpty()) {
        return {metrics.elidedText(name, Qt::ElideRight, room)};
    }
    QTextLayout layout(name, font());
    QTextOption option;
    // A word longer than the width breaks where it must.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        if (lines.size() + 1 == maximumLines_) {
            // The last line it may take holds the rest of the name.
            lines << metrics.elidedText(name.mid(line.textStart()).trimmed(), Qt::ElideRight, room);
            break;
        }
        lines << name.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList NameLabel::shownLines() const {
    return linesAt(textRoom().width());
}

bool NameLabel::isElided() const {
    return shownLines().join(QLatin1Char(' ')).simplified() != oneLine(text()).simplified();
}

int NameLabel::linesHeight(const QStringList& lines) const {
    QTextLayout layout(QString(), font());
    const QMargins margins = contentsMargins();
    return static_cast<int>(
               std::ceil(layOut(layout, lines, alignment(), layoutDirection(), QWIDGETSIZE_MAX))) +
           margins.top() + margins.bottom() + 2 * margin();
}

QSize NameLabel::sizeHint() const {
    return {QLabel::sizeHint().width(), linesHeight({oneLine(text())})};
}

QSize NameLabel::minimumSizeHint() const {
    // A few letters and the ellipsis: the layout shortens the name before it
    // takes room from anything else.
    const QFontMetricsF metrics(font());
    const qreal few = metrics.horizontalAdvance(text().left(3) + QChar(0x2026));
    const QMargins margins = contentsMargins();
    const int extra = margins.left() + margins.right() + 2 * margin();
    return {std::min(QLabel::sizeHint().width(), static_cast<int>(std::ceil(few)) + extra),
            linesHeight({oneLine(text())})};
}

bool NameLabel::hasHeightForWidth() const {
    return maximumLines_ > 1;
}

int NameLabel::heightForWidth(int width) const {
    if (maximumLines_ == 1) {
        return -1;
    }
    const QMargins margins = contentsMargins();
    return linesHeight(linesAt(width - margins.left() - margins.right() - 2 * margin()));
}

QPointF NameLabel::layOutShown(QTextLayout& layout) const {
    const QRect room = textRoom();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // A name reads in its own direction, its ellipsis where it ends; the
    // label sides it as its language does.
    const Qt::LayoutDirection own = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const qreal height = layOut(layout, shownLines(), align, own, room.width());
    qreal top = room.top();
    if (alignment() & Qt::AlignVCenter) {
        top += (room.height() - height) / 2;
    } else if (alignment() & Qt::AlignBottom) {
        top += room.height() - height;
    }
    return {static_cast<qreal>(room.left()), top};
}

std::vector<DrawnText> NameLabel::laidOut() const {
    const QRect room = textRoom();
    QTextLayout layout(QString(), font());
    const qreal top = layOutShown(layout).y();
    std::vector<DrawnText> laid;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        laid.push_back({layout.text().mid(line.textStart(), line.textLength()), font(),
                        QRectF(room.left(), top + line.y(), room.width(), line.height()), 1});
    }
    return laid;
}

std::vector<DrawnText> NameLabel::drawnTexts() const {
    std::vector<DrawnText> drawn = laidOut();
    for (DrawnText& line : drawn) {
        // What of its line the label's edges leave.
        line.room = line.room.intersected(QRectF(rect()));
        line.text.remove(QChar::LineSeparator);
    }
    return drawn;
}

bool NameLabel::event(QEvent* event) {
    // The whole name, where the label shows only part of it.
    if (toolTip().isEmpty() && answerHover(*this, event, [this](const QPoint&) {
            return isElided() ? std::optional(text()) : std::nullopt;
        })) {
        return true;
    }
    return TextLabel::event(event);
}

void NameLabel::paintEvent(QPaintEvent*) {
    keepColor();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextLayout layout(QString(), font());
    layout.draw(&painter, layOutShown(layout));
}

} // namespace halvenmoor
