#pragma once

#include <QPointer>
#include <QWidget>

namespace halvenmoor {

// Holds one widget centred at the width it will have: the room, but no
// wider than the widget's maximum width nor narrower than its minimum; and
// as tall as it asks to be at that width. A box layout measures a widget
// whose height follows its width at the whole width it offers and only then
// narrows it to its maximum, so the last lines of its text fell off; in
// here the measure and the place agree.
class CentredBox : public QWidget {
    Q_OBJECT

  public:
    explicit CentredBox(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int contentWidth(int room) const;
    int contentHeight(int width) const;
    void place();

    // Its owner may delete it first: the box then holds nothing.
    QPointer<QWidget> content_;
};

} // namespace halvenmoor
