#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace halvenmoor {

// The 400 × 200 stage every scene of the tour is drawn on, and its clock.
// A scene is a pure function of its time t, which runs from 0 to the scene's
// period and starts again; the stage looks at it about thirty times a second
// while it is on screen and never while it is not, and redraws it when it
// looks different from the frame on screen. When views don't animate
// (animationsEnabled() is off: reduced motion) it draws the still frame
// once. The clock starts when the stage is first shown; t is measured on a
// monotonic clock, so a change of the wall clock never moves it.
//
// It paints every pixel of its rectangle, its corners in the colour of the
// card it lies on, so that a new frame repaints the stage alone and nothing
// that lies under it. What holds still is drawn once and kept as an image
// (the backdrop, and pieces kept with drawKept()): large antialiased fills
// and shaped texts drawn again on every frame cost more than the scene's
// motion itself, and Qt hands large fills to its thread pool.
class TourStage : public QWidget {
    Q_OBJECT

  public:
    static constexpr int stageWidth = 400;
    static constexpr int stageHeight = 200;

    TourStage(double period, double still, QWidget* parent = nullptr);

    double period() const { return period_; }
    double still() const { return still_; }
    // The scene time now.
    double sceneTime() const;
    // Holds the scene at one time (pictures and tests); none lets it run.
    void setFixedTime(std::optional<double> t);
    // Whether it is redrawing frame by frame.
    bool isAnimating() const { return frames_.isActive(); }
    // How many frames it has drawn.
    int frameCount() const { return frameCount_; }

  protected:
    // Draws the scene at t on the stage's ground; layout direction as the widget's.
    virtual void drawScene(QPainter& painter, double t) = 0;
    // Whether the scene draws the same picture at the times a and b, so that
    // the frame at b needn't be drawn while the one at a shows. Most of a
    // loop holds still between its moves. Without an answer every frame is drawn.
    virtual bool looksAlike(double a, double b) const;
    // Where the pictures at the times a and b differ, in the stage's
    // coordinates; only that is drawn again. The whole stage by default.
    virtual QRect changedArea(double a, double b) const;
    // The least scene time between two frames drawn while the frame on
    // screen is that at `shown`: a slow motion whose every step moves about
    // a pixel needn't be drawn thirty times a second. None by default.
    virtual double frameGap(double shown) const;
    // Draws what holds still through the whole loop but for the scene's
    // fade; the stage keeps it as an image, made again when the look, the
    // language or the pixel ratio changes, and lays it under each frame at
    // backdropOpacity(t). Nothing by default.
    virtual void drawBackdrop(QPainter& painter);
    virtual double backdropOpacity(double t) const;
    // Draws a piece that looks the same from frame to frame, as `draw` would
    // draw it now, from an image kept under `key` (with the look and the
    // language). `bounds` is about what `draw` paints, in the painter's
    // coordinates (a margin around it is kept too). Drawn directly while
    // the painter scales or rotates.
    void drawKept(QPainter& painter, const QString& key, const QRectF& bounds,
                  const std::function<void(QPainter&)>& draw);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void follow();
    void nextFrame();
    // The stage's rounded frame: the card's colour outside its shape, its
    // outline, and nothing inside; made again when the look changes.
    QImage frameImage(qreal ratio);
    // Forgets the kept images when what they were drawn for has changed.
    void checkKept(qreal ratio);

    double period_;
    double still_;
    std::optional<double> fixed_;
    QElapsedTimer since_;
    QTimer frames_;
    int frameCount_ = 0;
    std::optional<double> drawnAt_; // the scene time of the frame on screen
    QImage frameImage_;
    QRgb frameGround_ = 0;
    QRgb frameLine_ = 0;
    // The kept images and what they were drawn for.
    QImage backdrop_;
    bool backdropDrawn_ = false;
    std::map<QString, QImage> kept_;
    QString keptFor_;
};

} // namespace halvenmoor
