#pragma once

#include <optional>

#include <QDateTimeEdit>

#include "Halvenmoor/ui/DrawnText.h"
#include "HalvenmoorCore/model/ClosedRange.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// An editable date and/or time drawn as plain text: no frame, no buttons, no
// calendar; 13 points, medium, never wider than its text. Its text sits
// where a label of the same text in the same row would. With `timeOnly` it
// edits hour and minute, with `dateOnly` the date, else both (with both set,
// the fields follow `timeOnly` and the locale and direction `dateOnly`). A
// date-only field writes in the "en_001" locale and always left to right;
// the others follow the app's language and the widget's direction.
class PlainDateField : public QDateTimeEdit, public DrawsText {
    Q_OBJECT

  public:
    PlainDateField(Date date, bool timeOnly, bool dateOnly, std::optional<ClosedRange<Date>> range,
                   QWidget* parent = nullptr);

    Date date() const { return date_; }
    // The bound date changed elsewhere: shown when it differs, never written back.
    void setDate(Date date);
    // What the user may set; an edit outside it comes back to its nearest end.
    void setRange(std::optional<ClosedRange<Date>> range);
    bool isTimeOnly() const { return timeOnly_; }
    bool isDateOnly() const { return dateOnly_; }

    // The direction its text runs in.
    Qt::LayoutDirection textDirection() const;

    // Applies the current look, locale, direction and range again.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The text and the width its line edit gives it.
    std::vector<DrawnText> drawnTexts() const override;

  signals:
    // The user edited the date.
    void dateEdited(halvenmoor::Date date);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void showDate();
    void applyRange();
    void lowerText();
    // Asks for a new size once the text changed.
    void fitText();

    Date date_;
    bool timeOnly_;
    bool dateOnly_;
    std::optional<ClosedRange<Date>> range_;
    bool updating_ = false;
    int lowered_ = 0; // how far the text sits below where the line edit puts it
    QString fitted_;  // the text the size was last asked for
};

} // namespace halvenmoor
