#pragma once

#include <functional>

#include <QAbstractButton>
#include <QPixmap>

#include "Halvenmoor/ui/DrawnText.h"

class QVariantAnimation;

namespace halvenmoor {

// One answer to pick: an icon, the title and a check mark that shows while
// it is on; a faint box, accent-washed and outlined while on. Switched, the
// mark grows in from half its size as it fades in (and back out) and the box
// changes colour, on the app's soft spring. At least 60 points high, as wide
// as it is given. Assistive technology reads a button that is checked and
// selected while on.
class OnboardingChoice : public QAbstractButton, public DrawsText {
    Q_OBJECT

  public:
    // `icon` draws the 36-point icon in a colour for a device pixel ratio.
    using Icon = std::function<QPixmap(qreal devicePixelRatio)>;

    OnboardingChoice(const QString& title, bool isOn, Icon icon, std::function<void()> action,
                     QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    // Switches it, springing to the new look while it is on screen and views
    // animate, else at once.
    void setOn(bool on);
    // How far the look is from off (0) to on (1); the spring overshoots a
    // little on its way.
    double shown() const { return shown_; }
    // The spring of the last switch, stopped once it has settled.
    QVariantAnimation* spring() const { return spring_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The title, at most two lines beside the icon.
    std::vector<DrawnText> drawnTexts() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QRectF titleRect(const QRectF& frame) const;

    bool on_;
    double shown_;
    Icon icon_;
    QVariantAnimation* spring_;
};

} // namespace halvenmoor
