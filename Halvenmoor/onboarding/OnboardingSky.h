#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace halvenmoor {

// The onboarding's painted landscape, behind its first and last steps: a
// blue sky turning peach towards the horizon, soft clouds, faint streaks and
// a warm band with blades rising from it (SkyScenery). Nothing in it moves;
// it is painted again only when its size changes (once the size settles). It takes no clicks and is
// hidden from accessibility.
class OnboardingSky : public QWidget {
    Q_OBJECT

  public:
    explicit OnboardingSky(QWidget* parent = nullptr);

    // The warm inks of text laid over the sky.
    static QColor ink();     // #3B2A22
    static QColor inkSoft(); // #4A3A32

    // The whole picture for a size in points, one pixel a point.
    static QImage paint(QSize size);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
    QTimer settle_;
};

} // namespace halvenmoor
