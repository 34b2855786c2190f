#pragma once

// Text cut short on a screen: a label whose text was elided (unless its
// tooltip holds the whole), whose wrapped lines stand taller than it, whose
// one line runs wider, or whose letters reach past its sides; a button whose
// text is wider than its face; a text a widget paints itself (DrawnText)
// that takes more room or lines than it is given. Every screen test runs it
// on each screen it draws.

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTextLayout>
#include <QToolButton>

#include "Halvenmoor/ui/DrawnText.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor::testing {

// The pieces of the text tables' wordings, between their placeholders, that
// carry an ellipsis of their own ("Choose…", "Keep holding… "): an ellipsis
// a screen shows outside them was put there by eliding.
inline const QStringList& ellipsisWordings() {
    static const QStringList pieces = [] {
        QStringList found;
        const QRegularExpression placeholder(QStringLiteral("%(\\d+\\$)?(@|lld|ld|d)"));
        const QDir folder(QString::fromStdString((resourceDirectory() / "text").string()));
        for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            QStringList wordings;
            const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
            for (auto entry = table.begin(); entry != table.end(); ++entry) {
                wordings << entry.key();
                if (entry.value().isString()) {
                    wordings << entry.value().toString();
                }
                for (const QJsonValue& plural : entry.value().toObject()) {
                    wordings << plural.toString();
                }
            }
            for (const QString& wording : wordings) {
                for (const QString& piece : wording.split(placeholder)) {
                    if (piece.contains(QChar(0x2026)) && piece.size() > 1) {
                        found << piece;
                    }
                }
            }
        }
        found.removeDuplicates();
        return found;
    }();
    return pieces;
}

// Whether every ellipsis of a shown text belongs to a wording of the tables.
inline bool ellipsesAreWorded(const QString& text) {
    for (qsizetype at = text.indexOf(QChar(0x2026)); at >= 0; at = text.indexOf(QChar(0x2026), at + 1)) {
        bool worded = false;
        for (const QString& piece : ellipsisWordings()) {
            for (qsizetype start = text.indexOf(piece); start >= 0 && !worded;
                 start = text.indexOf(piece, start + 1)) {
                worded = start <= at && at < start + piece.size();
            }
        }
        if (!worded) {
            return false;
        }
    }
    return true;
}

// "OnboardingView/QScrollArea/…/QLabel#title": where a widget stands under `top`.
inline QString widgetPath(const QWidget& widget, const QWidget& top) {
    QStringList parts;
    for (const QWidget* each = &widget; each != nullptr; each = each->parentWidget()) {
        QString part = QString::fromUtf8(each->metaObject()->className());
        if (!each->objectName().isEmpty()) {
            part += QLatin1Char('#') + each->objectName();
        }
        parts.prepend(part);
        if (each == &top) {
            break;
        }
    }
    return parts.join(QLatin1Char('/'));
}

// The lines a text takes at a width in a font, wrapping at words; a word
// wider than the width counts as the width it needs.
struct WrappedText {
    int lines = 0;
    double width = 0;
};

inline WrappedText wrapped(const QString& text, const QFont& font, double width) {
    WrappedText result;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            result.width = std::max(result.width, line.naturalTextWidth());
            ++result.lines;
        }
        layout.endLayout();
    }
    return result;
}

// What is wrong with one text a widget paints itself, or nothing.
inline QString drawnTextProblem(const DrawnText& drawn) {
    const QFontMetricsF metrics(drawn.font);
    if (drawn.lines <= 1) {
        const double width = metrics.horizontalAdvance(drawn.text);
        if (width > drawn.room.width() + 0.5) {
            return QStringLiteral("needs %1 wide, has %2").arg(width).arg(drawn.room.width());
        }
        if (metrics.height() > drawn.room.height() + 0.5) {
            return QStringLiteral("needs %1 high, has %2").arg(metrics.height()).arg(drawn.room.height());
        }
        return {};
    }
    const WrappedText lines = wrapped(drawn.text, drawn.font, drawn.room.width());
    if (lines.width > drawn.room.width() + 0.5) {
        return QStringLiteral("a word needs %1 wide, has %2").arg(lines.width).arg(drawn.room.width());
    }
    if (lines.lines > drawn.lines) {
        return QStringLiteral("takes %1 lines, may take %2").arg(lines.lines).arg(drawn.lines);
    }
    const double height = lines.lines * metrics.lineSpacing() - metrics.leading();
    if (height > drawn.room.height() + 0.5) {
        return QStringLiteral("needs %1 high, has %2").arg(height).arg(drawn.room.height());
    }
    return {};
}

// Whether a shown text is the widget's whole text shortened around one
// ellipsis, the whole a hover away in its tooltip: a command or a path may
// be kept to one line on purpose.
inline bool shortenedTooltip(const QString& shown, const QWidget& widget) {
    const QString whole = widget.toolTip();
    const qsizetype at = shown.indexOf(QChar(0x2026));
    return at >= 0 && !whole.isEmpty() && whole.startsWith(shown.left(at)) &&
           whole.endsWith(shown.mid(at + 1)) && shown.size() <= whole.size();
}

// How far the letters of a label's text reach past its left and right
// sides, where the label's own edges cut them: a glyph may reach beyond
// the advance the label measured (an Arabic line's last letter does), or a
// line may be set past the width it was measured at. The text is drawn as
// the label draws it, unclipped, and the ink outside is looked for.
inline QString inkProblem(const QLabel& label) {
    constexpr int pad = 16;
    // Fainter than this is the edge of the smoothing, not a letter.
    constexpr int visible = 96;
    if (label.width() <= 0 || label.height() <= 0 || label.textFormat() == Qt::RichText ||
        (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())) ||
        (label.textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))) {
        return {};
    }
    QImage ink(label.width() + 2 * pad, label.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    {
        QPainter painter(&ink);
        painter.translate(pad, pad);
        painter.setPen(Qt::black);
        if (const auto* own = qobject_cast<const TextLabel*>(&label)) {
            own->drawText(painter, own->textRoom());
        } else {
            painter.setFont(label.font());
            painter.setLayoutDirection(label.layoutDirection());
            const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(),
                                                             -label.margin());
            const Qt::Alignment align = QStyle::visualAlignment(
                label.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, label.alignment());
            label.style()->drawItemText(&painter, room,
                                        static_cast<int>(align) | (label.wordWrap() ? Qt::TextWordWrap : 0),
                                        label.palette(), label.isEnabled(), label.text(), QPalette::NoRole);
        }
    }
    int left = 0;
    int right = 0;
    for (int y = 0; y < ink.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        for (int x = 0; x < pad; ++x) {
            if (qAlpha(row[x]) > visible) {
                left = std::max(left, pad - x);
            }
        }
        for (int x = pad + label.width(); x < ink.width(); ++x) {
            if (qAlpha(row[x]) > visible) {
                right = std::max(right, x - pad - label.width() + 1);
            }
        }
    }
    if (left > 0 || right > 0) {
        return QStringLiteral("letters reach %1 past the left side, %2 past the right").arg(left).arg(right);
    }
    return {};
}

// What is wrong with a label's text, or nothing.
inline QString labelProblem(const QLabel& label) {
    if (!ellipsesAreWorded(label.text()) && !shortenedTooltip(label.text(), label)) {
        return QStringLiteral("elided");
    }
    // The label's own measure, whatever a subclass says its size is: a
    // label's, or ours for the text it lays out with its paths kept whole.
    const auto* own = qobject_cast<const TextLabel*>(&label);
    const int height = own != nullptr ? own->TextLabel::heightForWidth(label.width())
                                      : label.QLabel::heightForWidth(label.width());
    if (height > label.height()) {
        return QStringLiteral("needs %1 high, has %2").arg(height).arg(label.height());
    }
    const QSize least = own != nullptr ? own->TextLabel::minimumSizeHint() : label.QLabel::minimumSizeHint();
    const QSize whole = own != nullptr ? own->TextLabel::sizeHint() : label.QLabel::sizeHint();
    const int width = label.wordWrap() ? least.width() : whole.width();
    if (width > label.width()) {
        return QStringLiteral("needs %1 wide, has %2").arg(width).arg(label.width());
    }
    return inkProblem(label);
}

// What is wrong with a button's text, or nothing.
inline QString buttonProblem(const QAbstractButton& button) {
    if (!ellipsesAreWorded(button.text())) {
        return QStringLiteral("elided");
    }
    if (qobject_cast<const QPushButton*>(&button) != nullptr ||
        qobject_cast<const QCheckBox*>(&button) != nullptr ||
        qobject_cast<const QRadioButton*>(&button) != nullptr ||
        qobject_cast<const QToolButton*>(&button) != nullptr) {
        // The style's own buttons: their text, indicator and padding.
        const int width = button.sizeHint().width();
        if (width > button.width()) {
            return QStringLiteral("needs %1 wide, has %2").arg(width).arg(button.width());
        }
        return {};
    }
    // A button of ours paints its text in its font inside its contents.
    QString text = button.text();
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return drawnTextProblem({text, button.font(), QRectF(button.contentsRect()), 1});
}

// Where a widget that shows text runs past the side of one of the widgets
// it lies in, which cuts it there: a window or a panel narrower or shorter
// than it, or a scroll area without a scroll bar that way (the app's pages
// never scroll sideways). Nothing when it lies wholly inside each of them
// up to `top`.
inline QString outsideProblem(const QWidget& widget, const QWidget& top) {
    QRect rect = widget.rect();
    for (const QWidget* child = &widget; child != &top && child->parentWidget() != nullptr;
         child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        rect.translate(child->pos());
        const auto* scroll = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        const bool viewport = scroll != nullptr && scroll->viewport() == parent;
        const bool sideways = !viewport || scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        const bool upDown = !viewport || scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        const QRect inside = parent->rect();
        if ((sideways && (rect.left() < inside.left() || rect.right() > inside.right())) ||
            (upDown && (rect.top() < inside.top() || rect.bottom() > inside.bottom()))) {
            return QStringLiteral("lies at %1,%2 %3x%4 in %5, which is %6x%7")
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height())
                .arg(widgetPath(*parent, top))
                .arg(inside.width())
                .arg(inside.height());
        }
        // A way the viewport scrolls: what lies past it is a scroll away, and
        // only the part in view goes on to the widgets around it.
        rect = rect.intersected(inside);
        if (rect.isEmpty()) {
            return {};
        }
    }
    return {};
}

// Every text cut short among the visible widgets of `top`, each with the
// widget's path and its text.
inline QStringList cutTexts(const QWidget& top) {
    QStringList problems;
    auto report = [&](const QWidget& widget, const QString& text, const QString& problem) {
        if (!problem.isEmpty()) {
            problems << QStringLiteral("%1 \"%2\": %3").arg(widgetPath(widget, top), text, problem);
        }
    };
    QList<const QWidget*> widgets{&top};
    for (const QWidget* child : top.findChildren<QWidget*>()) {
        widgets << child;
    }
    for (const QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&top) && widget != &top) {
            continue;
        }
        QString shown;
        if (const auto* drawing = dynamic_cast<const DrawsText*>(widget)) {
            for (const DrawnText& drawn : drawing->drawnTexts()) {
                report(*widget, drawn.text, drawnTextProblem(drawn));
                shown = drawn.text;
            }
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (!label->text().isEmpty()) {
                report(*widget, label->text(), labelProblem(*label));
                shown = label->text();
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (!button->text().isEmpty()) {
                report(*widget, button->text(), buttonProblem(*button));
                shown = button->text();
            }
        }
        if (!shown.isEmpty()) {
            report(*widget, shown, outsideProblem(*widget, top));
        }
    }
    return problems;
}

} // namespace halvenmoor::testing
