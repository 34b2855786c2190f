#include "Halvenmoor/ui/TextLabel.h"

#include <cmath>

#include <QEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLayout>

#include "Halvenmoor/look/AppAppearance.h"

namespace halvenmoor {

TextLabel::TextLabel(const QString& text, const QFont& font, PaletteColor color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    applyColor();
    applyAlignment();
    connect(&AppAppearance::shared(), &AppAppearance::currentChanged, this, [this] { applyColor(); });
}

void TextLabel::setColor(PaletteColor color) {
    color_ = color;
    applyColor();
}

void TextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        applyAlignment();
    }
}

void TextLabel::keepColor() {
    if (palette().color(QPalette::WindowText) != color(color_)) {
        applyColor();
    }
}

void TextLabel::paintEvent(QPaintEvent* event) {
    keepColor();
    if (!wrapsOnItsOwn()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    drawText(painter, textRoom());
}

bool TextLabel::wrapsOnItsOwn() const {
    constexpr Qt::TextInteractionFlags selecting =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return wordWrap() && textFormat() == Qt::PlainText && !(textInteractionFlags() & selecting) &&
           pixmap().isNull();
}

QString TextLabel::pathsKeptWhole(const QString& text) {
    // A path starts a word (after a space, an opening quote or bracket, or a
    // direction mark) and runs to the next space or closing mark, less the
    // punctuation of the sentence after it.
    static const QRegularExpression path(QStringLiteral(
        "(?<=^|[\\s\\x{2066}-\\x{2068}(\\[\"'\\x{201C}\\x{00AB}])~?/[^\\s\\x{2069}\"'\\x{201D}\\x{00BB}]*"
        "[^\\s\\x{2069}\"'\\x{201D}\\x{00BB}.,:;!?\\x{060C}\\x{061B}]"));
    QString shown;
    qsizetype from = 0;
    for (auto found = path.globalMatch(text); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        shown += text.mid(from, match.capturedStart() - from);
        const QString path = match.captured();
        QString whole;
        for (qsizetype at = 0; at < path.size(); ++at) {
            whole += path[at];
            // A break may follow a slash between two names (a zero width
            // space), never a hyphen (a word joiner).
            if (path[at] == QLatin1Char('-')) {
                whole += QChar(0x2060);
            } else if (path[at] == QLatin1Char('/') && at > 1 && at + 1 < path.size()) {
                whole += QChar(0x200B);
            }
        }
        // Left to right, whatever the sentence around it.
        shown += QChar(0x2066) + whole + QChar(0x2069);
        from = match.capturedEnd();
    }
    return from == 0 ? text : shown + text.mid(from);
}

QString TextLabel::shownText() const {
    return wordWrap() ? pathsKeptWhole(text()) : text();
}

QSize TextLabel::shownSizeForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int across = 2 * margin() + margins.left() + margins.right();
    const int down = 2 * margin() + margins.top() + margins.bottom();
    const QFontMetrics metrics = fontMetrics();
    const int flags = static_cast<int>(QStyle::visualAlignment(
                          text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment())) |
                      Qt::TextWordWrap;
    const QString shown = shownText();
    // A label left to choose its width tries a line of 80 characters, then
    // half and a quarter of it while the text stays short.
    const bool choosing = width < 0;
    int room = choosing ? std::min(metrics.averageCharWidth() * 80, maximumWidth()) - across : width - across;
    QRect bounds = metrics.boundingRect(0, 0, room, 2000, flags, shown);
    if (choosing && bounds.height() < 4 * metrics.lineSpacing() && bounds.width() > room / 2) {
        bounds = metrics.boundingRect(0, 0, room / 2, 2000, flags, shown);
    }
    if (choosing && bounds.height() < 2 * metrics.lineSpacing() && bounds.width() > room / 4) {
        bounds = metrics.boundingRect(0, 0, room / 4, 2000, flags, shown);
    }
    return QSize(bounds.width() + across, bounds.height() + down).expandedTo(minimumSize());
}

QSize TextLabel::sizeHint() const {
    if (!wrapsOnItsOwn() || shownText() == text()) {
        return QLabel::sizeHint();
    }
    return shownSizeForWidth(-1);
}

QSize TextLabel::minimumSizeHint() const {
    if (!wrapsOnItsOwn() || shownText() == text()) {
        return QLabel::minimumSizeHint();
    }
    const QSize hint = sizeHint();
    return {shownSizeForWidth(0).width(),
            std::min(hint.height(), shownSizeForWidth(QWIDGETSIZE_MAX).height())};
}

int TextLabel::heightForWidth(int width) const {
    if (!wrapsOnItsOwn() || shownText() == text()) {
        return QLabel::heightForWidth(width);
    }
    return shownSizeForWidth(width).height();
}

QRect TextLabel::textRoom() const {
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

void TextLabel::drawText(QPainter& painter, const QRect& room) const {
    painter.setFont(font());
    painter.setLayoutDirection(layoutDirection());
    // As a label sides its text: by the text's own direction.
    const Qt::Alignment align =
        QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
    if (!wrapsOnItsOwn()) {
        style()->drawItemText(&painter, room, static_cast<int>(align) | (wordWrap() ? Qt::TextWordWrap : 0),
                              palette(), isEnabled(), text(), QPalette::NoRole);
        return;
    }
    // The painter's own wrapping sets a right-to-left line that ends at a
    // space too far by that space, past the leading edge, so that the last
    // letter of an Arabic line is cut; the line's own layout places it
    // within the width. Lines break where the label measured them.
    QString shown = shownText();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    const QFontMetricsF metrics(font());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        height = std::ceil(height + (line.lineNumber() > 0 ? metrics.leading() : 0));
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
    }
    layout.endLayout();
    qreal top = room.top();
    if (align & Qt::AlignVCenter) {
        top += (room.height() - height) / 2;
    } else if (align & Qt::AlignBottom) {
        top += room.height() - height;
    }
    layout.draw(&painter, QPointF(room.left(), top));
}

void TextLabel::applyAlignment() {
    if (alignment() & (Qt::AlignHCenter | Qt::AlignJustify)) {
        return; // a caller's own choice
    }
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    setAlignment(vertical | Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
}

void TextLabel::applyColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color(color_));
    palette.setColor(QPalette::Text, color(color_));
    setPalette(palette);
}

} // namespace halvenmoor
