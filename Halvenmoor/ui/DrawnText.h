#pragma once

#include <vector>

#include <QFont>
#include <QRectF>
#include <QString>

namespace halvenmoor {

// A text a widget paints itself, as it lays it out: all of its words
// (whatever part of them shows), the font, the room it is given, and how
// many lines it may take there (more than one wraps at words). The room is
// in the coordinates the text is laid out in: the widget's own, or those of
// a picture the widget paints at a scale, where the font is as given too.
// The screen checks read these to tell text that doesn't fit without
// looking at pixels.
struct DrawnText {
    QString text;
    QFont font;
    QRectF room;
    int lines = 1;
};

// A widget that paints text itself and says where.
class DrawsText {
  public:
    virtual ~DrawsText() = default;
    virtual std::vector<DrawnText> drawnTexts() const = 0;

  protected:
    DrawsText() = default;
    DrawsText(const DrawsText&) = default;
    DrawsText& operator=(const DrawsText&) = default;
};

} // namespace halvenmoor
