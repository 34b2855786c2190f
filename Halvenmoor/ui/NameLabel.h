#pragma once

#include <vector>

#include <QString>
#include <QTextLayout>

#include "Halvenmoor/ui/DrawnText.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

// A name the app learns as it runs (a browser's, an app's, a block's, a
// place's): whatever its length, it takes the lines it may (one unless
// told more), wrapping at words, and where it needs more its last line ends
// in an ellipsis, never in a cut letter. The whole name stays the label's
// text: it shows on hover when cut, and assistive technology reads it.
class NameLabel : public TextLabel, public DrawsText {
    Q_OBJECT

  public:
    NameLabel(const QString& name, const QFont& font, PaletteColor color, QWidget* parent = nullptr);

    void setMaximumLines(int lines);
    int maximumLines() const { return maximumLines_; }

    // The lines as shown in the label's width, the last one elided when the
    // name needs more.
    QStringList shownLines() const;
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    std::vector<DrawnText> drawnTexts() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QStringList linesAt(int width) const;
    // Lays the shown lines out in `layout`; gives where it is drawn.
    QPointF layOutShown(QTextLayout& layout) const;
    // Each shown line where it is drawn.
    std::vector<DrawnText> laidOut() const;
    // The height of these lines, with the label's margins.
    int linesHeight(const QStringList& lines) const;

    int maximumLines_ = 1;
};

} // namespace halvenmoor
