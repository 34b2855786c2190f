#include "Halvenmoor/ui/PlainDateField.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

namespace {

QDateTime toDateTime(Date date) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(date.unix() * 1000.0)));
}

Date fromDateTime(const QDateTime& dateTime) {
    return Date::fromUnix(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

} // namespace

PlainDateField::PlainDateField(Date date, bool timeOnly, bool dateOnly,
                               std::optional<ClosedRange<Date>> range, QWidget* parent)
    : QDateTimeEdit(parent), date_(date), timeOnly_(timeOnly), dateOnly_(dateOnly), range_(range) {
    setFrame(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setCalendarPopup(false);
    setFont(systemFont(13, QFont::Medium)); // Noto Sans writes digits of one width
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::ClickFocus); // no focus ring of its own
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        if (updating_) {
            return;
        }
        date_ = fromDateTime(value);
        emit dateEdited(date_);
    });
    followLookAndLanguage(this, [this] { refresh(); });
}

void PlainDateField::setDate(Date date) {
    if (date == date_) {
        return;
    }
    date_ = date;
    showDate();
}

void PlainDateField::setRange(std::optional<ClosedRange<Date>> range) {
    range_ = range;
    refresh();
}

void PlainDateField::changeEvent(QEvent* event) {
    QDateTimeEdit::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        refresh();
    }
}

void PlainDateField::refresh() {
    updating_ = true;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, color(PaletteColor::ink));
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    setPalette(palette);
    setStyleSheet(QStringLiteral("QDateTimeEdit { background: transparent; border: none; padding: 0; }"));

    const QLocale locale =
        dateOnly_ ? QLocale(QLocale::English, QLocale::World) : widgetLocale(AppLanguage::shared().current());
    setLocale(locale);
    // The field's own sections stay in the format's order (Qt would reverse
    // them right to left, and "2:30" with them); the text runs in the
    // field's direction, which is what puts "م" before the time in Arabic.
    const Qt::LayoutDirection environment =
        parentWidget() != nullptr ? parentWidget()->layoutDirection() : QGuiApplication::layoutDirection();
    const bool rightToLeft = !dateOnly_ && environment == Qt::RightToLeft;
    setLayoutDirection(Qt::LeftToRight);
    if (QLineEdit* line = lineEdit()) {
        line->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }
    if (timeOnly_) {
        setDisplayFormat(locale.timeFormat(QLocale::ShortFormat));
    } else if (dateOnly_) {
        setDisplayFormat(locale.dateFormat(QLocale::ShortFormat));
    } else {
        setDisplayFormat(locale.dateTimeFormat(QLocale::ShortFormat));
    }

    if (range_) {
        setDateTimeRange(toDateTime(range_->lowerBound), toDateTime(range_->upperBound));
    } else {
        clearMinimumDateTime();
        clearMaximumDateTime();
    }
    updating_ = false;
    showDate();
}

QSize PlainDateField::sizeHint() const {
    QSize size = QDateTimeEdit::sizeHint();
    if (lowered_ > 0) {
        // The whole line, however tall its script makes it, below the room
        // the text was lowered by.
        const QFontMetrics metrics(font());
        const int line = std::max(metrics.boundingRect(text()).height(), metrics.height());
        size.setHeight(std::max(size.height(), line + 2 * lowered_));
    }
    return size;
}

// A line edit sets its text on the baseline of its font's first family; a
// line with Arabic in it is taller (the Arabic family reaches higher), and a
// label centres that taller line, so its text sits lower. The text margin
// lowers the field's text by as much: a centred line edit moves its text by
// half its top margin.
void PlainDateField::lowerText() {
    QTextLayout layout(text(), font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int lowered = std::max(0, qRound(line.ascent() - QFontMetricsF(font()).ascent()));
    if (lowered == lowered_) {
        return;
    }
    lowered_ = lowered;
    lineEdit()->setTextMargins(0, 2 * lowered_, 0, 0);
    updateGeometry();
}

Qt::LayoutDirection PlainDateField::textDirection() const {
    return lineEdit() != nullptr ? lineEdit()->layoutDirection() : layoutDirection();
}

void PlainDateField::showDate() {
    const QDateTime wanted = toDateTime(date_);
    if (dateTime() != wanted) {
        updating_ = true;
        setDateTime(wanted);
        updating_ = false;
    }
    lowerText();
}

} // namespace halvenmoor
