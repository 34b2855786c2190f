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
        const Date edited = fromDateTime(value);
        date_ = range_ ? range_->clamp(edited) : edited;
        if (date_ != edited) {
            showDate();
        }
        fitText();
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
    if (range == range_) {
        return;
    }
    range_ = range;
    updating_ = true;
    applyRange();
    updating_ = false;
    showDate();
}

// Qt keeps a time-only field on the day of its value (each value it is given
// narrows its range to that day, at the range's own times of day), so a
// range of several days would hold it at the range's start. It gets the part
// of the range on its date's day instead, and the date comes from the bound
// value.
void PlainDateField::applyRange() {
    if (!range_) {
        clearMinimumDateTime();
        clearMaximumDateTime();
        return;
    }
    QDateTime lower = toDateTime(range_->lowerBound);
    QDateTime upper = toDateTime(range_->upperBound);
    if (timeOnly_) {
        const QDate day = toDateTime(date_).date();
        const QDateTime start = day.startOfDay();
        const QDateTime end = day.endOfDay();
        if (lower > end || upper < start) {
            // A date outside the range still shows as it is; an edit comes
            // back into the range.
            lower = start;
            upper = end;
        } else {
            lower = std::max(lower, start);
            upper = std::min(upper, end);
        }
    }
    setDateTimeRange(lower, upper);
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

    applyRange();
    updating_ = false;
    showDate();
}

QSize PlainDateField::sizeHint() const {
    QSize size = QDateTimeEdit::sizeHint();
    // Qt makes room for the range's two ends; a value between them can be
    // wider ("11:37" after "9:37"), and is given its room too.
    const QFontMetrics metrics(font());
    const auto measured = [&metrics](const QString& text) {
        return metrics.horizontalAdvance(text + QLatin1Char(' '));
    };
    const int ends = std::max(measured(textFromDateTime(minimumDateTime())),
                              measured(textFromDateTime(maximumDateTime())));
    size.rwidth() += std::max(0, measured(text()) - ends);
    if (lowered_ > 0) {
        // The whole line, however tall its script makes it, below the room
        // the text was lowered by.
        const QFontMetrics metrics(font());
        const int line = std::max(metrics.boundingRect(text()).height(), metrics.height());
        size.setHeight(std::max(size.height(), line + 2 * lowered_));
    }
    return size;
}

std::vector<DrawnText> PlainDateField::drawnTexts() const {
    const QLineEdit* line = lineEdit();
    const QMargins margins = line->textMargins();
    // A line edit keeps 2 points inside either edge.
    const double room = line->width() - margins.left() - margins.right() - 4;
    return {{text(), font(), QRectF(0, 0, std::max(0.0, room), height()), 1}};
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
        if (timeOnly_ && range_) {
            applyRange(); // the part of the range on the new date's day
        }
        setDateTime(wanted);
        updating_ = false;
    }
    lowerText();
    fitText();
}

void PlainDateField::fitText() {
    if (text() != fitted_) {
        fitted_ = text();
        updateGeometry();
    }
}

} // namespace halvenmoor
