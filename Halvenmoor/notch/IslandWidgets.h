#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "Halvenmoor/notch/IslandContents.h"
#include "HalvenmoorCore/model/HoldCount.h"
#include "HalvenmoorCore/model/Tier.h"

namespace halvenmoor {

// The small controls the island is made of. The island is always drawn dark,
// so they paint with fixed inks; none of them takes the keyboard focus, as
// the island's window never does. Motion is dropped while the app's one
// reduce-motion reading (animationsEnabled) says so.

QColor islandColor(IslandInk ink);

// A value eased from one end to another over a time, stepped every `step`
// milliseconds (25 times a second unless told): the island's small motions
// travel a few pixels, for which that is smooth enough, at well under half
// the wake-ups of the display's rate. Looping, it swings from 0 to 1 and
// back, linearly, until stopped.
class IslandTween : public QObject {
    Q_OBJECT

  public:
    IslandTween(int milliseconds, QEasingCurve curve, bool looping = false, int step = 40,
                QObject* parent = nullptr);
    void start(qreal from = 0, qreal to = 1);
    void stop();
    bool isRunning() const { return timer_.isActive(); }
    qreal value() const { return value_; }

  signals:
    void changed(qreal value);

  private:
    void step();

    int milliseconds_;
    QEasingCurve curve_;
    bool looping_;
    qreal from_ = 0;
    qreal to_ = 1;
    qreal value_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

// Text in one font and ink, up to a number of lines, the last one cut with
// an ellipsis; a text may first shrink down to a share of its size before it
// is cut. Struck through when asked.
class IslandText : public QWidget {
    Q_OBJECT

  public:
    IslandText(const QFont& font, IslandInk ink, int maxLines = 1, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setInk(IslandInk ink);
    void setAlignment(Qt::Alignment alignment);
    void setStruck(bool struck);
    // The smallest share of the font's size it may shrink to (1: none).
    void setMinimumScale(qreal scale) { minimumScale_ = scale; }
    // Lines it may take beyond its most once shrunk to its smallest.
    void setOverflowLines(int lines) { overflow_ = lines; }
    // The direction its lines run in (left to right unless told).
    void setTextDirection(Qt::LayoutDirection direction);
    // Draws the text this many pixels lower, to share another's baseline.
    void setBaselineShift(int pixels);
    // Whether the text is cut short at its current width.
    bool isElided() const;
    // The height its lines take at its current width.
    int linesHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QFont font_;
    IslandInk ink_;
    int maxLines_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool struck_ = false;
    qreal minimumScale_ = 1;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    int shift_ = 0;
    int overflow_ = 0;
};

// A clock counting down: minutes and seconds, amber when urgent. Each
// changed digit rolls down into place over a quarter second, eased out, and
// the colour eases to and from amber; only the clock is drawn again then.
class IslandCountdown : public QWidget {
    Q_OBJECT

  public:
    explicit IslandCountdown(qreal points, QWidget* parent = nullptr);
    void setValue(const ClockValue& value);
    const ClockValue& value() const { return value_; }
    QString text() const;
    // Whether its digits roll or its colour eases now.
    bool isMoving() const;
    // How far the roll has come (1: at rest) and the share of amber drawn.
    qreal rolled() const { return rolled_; }
    qreal amber() const { return amber_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont font_;
    ClockValue value_;
    QString leaving_; // the text rolling out
    qreal rolled_ = 1;
    qreal amber_ = 0;
    IslandTween roll_;
    IslandTween tint_;
};

// A small ring filling clockwise from twelve o'clock; an urgent ring is
// amber and breathes.
class IslandRing : public QWidget {
    Q_OBJECT

  public:
    explicit IslandRing(qreal diameter, QWidget* parent = nullptr);
    void setValue(const RingValue& value);
    const RingValue& value() const { return value_; }
    bool breathing() const { return breath_.isRunning(); }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal diameter_;
    RingValue value_;
    double shown_ = 0; // the progress shown, on its way to value_
    double drawn_ = 0; // the progress last painted
    QVariantAnimation move_;
    IslandTween breath_;
};

// A thin bar with a glowing fill, never under a 3-point nub.
class IslandBar : public QWidget {
    Q_OBJECT

  public:
    explicit IslandBar(QWidget* parent = nullptr);
    void setProgress(double progress);
    QSize sizeHint() const override { return {200, 3}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double progress_ = 0;
    double shown_ = 0;
    double drawn_ = 0; // last painted
    QVariantAnimation move_;
};

// A circle and a tick that draw themselves when shown.
class IslandCheckmark : public QWidget {
    Q_OBJECT

  public:
    explicit IslandCheckmark(QWidget* parent = nullptr);
    qreal drawn() const { return drawn_; }
    QSize sizeHint() const override { return {24, 24}; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal drawn_ = 0;
    bool started_ = false;
    QVariantAnimation draw_;
};

// A small turning spinner (still when motion is reduced).
class IslandSpinner : public QWidget {
    Q_OBJECT

  public:
    explicit IslandSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVariantAnimation turn_;
};

// A symbol in an ink, centred in a box.
class IslandSymbol : public QWidget {
    Q_OBJECT

  public:
    IslandSymbol(const QString& name, qreal points, IslandInk ink, QSize box, QWidget* parent = nullptr);
    QString name() const { return name_; }
    QSize sizeHint() const override { return box_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString name_;
    qreal points_;
    IslandInk ink_;
    QSize box_;
    QPixmap drawn_;
};

// A session's tier in a capsule.
class IslandTierTag : public QWidget {
    Q_OBJECT

  public:
    explicit IslandTierTag(Tier tier, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Tier tier_;
    QString text_;
};

// A capsule button: the accent fill when prominent, else a quiet fill that
// brightens under the pointer.
class IslandButton : public QAbstractButton {
    Q_OBJECT

  public:
    IslandButton(const QString& title, bool prominent, std::function<void()> action,
                 QWidget* parent = nullptr);
    bool prominent() const { return prominent_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    bool prominent_;
};

// Press and hold to end: a red capsule that fills in whole ticks of a tenth
// of a second and runs its action when the hold is complete; letting go
// starts it again. For assistive tools it is a button that starts the hold
// with one press (it then completes by itself) and stops it with the next.
class IslandHold : public QAbstractButton {
    Q_OBJECT

  public:
    IslandHold(double seconds, std::function<void()> action, QWidget* parent = nullptr);
    bool isHolding() const;
    const HoldCount& count() const { return count_; }
    QString label() const { return IslandContents::holdLabel(count_); }
    QSize sizeHint() const override { return {128, 24}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  public slots:
    // One tick of the hold's timer; public so tests can count ticks.
    void tick();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void startHold();
    void endHold();
    void described();

    std::function<void()> action_;
    HoldCount count_;
    QTimer* timer_;
};

} // namespace halvenmoor
