#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QFont>
#include <QPixmap>
#include <QStaticText>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "Halvenmoor/notch/IslandContents.h"
#include "Halvenmoor/ui/HoldButton.h"
#include "Halvenmoor/ui/ProgressRing.h"
#include "Halvenmoor/ui/Tween.h"
#include "HalvenmoorCore/model/Tier.h"

namespace halvenmoor {

// The small controls the island is made of. The island is always drawn dark,
// so they paint with fixed inks; none of them takes the keyboard focus, as
// the island's window never does. Motion is dropped while the app's one
// reduce-motion reading (animationsEnabled) says so.

QColor islandColor(IslandInk ink);

// The island's ease-out, the curve (0, 0, 0.58, 1): the clock's roll and a
// verse sliding in.
QEasingCurve islandEaseOut();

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
    // The direction its lines run in, whatever the language's: a name runs
    // in its own. Untold, a line runs as the language does.
    void setTextDirection(Qt::LayoutDirection direction);
    // Draws the text this many pixels lower, to share another's baseline.
    void setBaselineShift(int pixels);
    // Whether the text is cut short at its current width.
    bool isElided() const;
    // The height its lines take at its current width.
    int linesHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ + overflow_ > 1; }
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
    bool directionTold_ = false;
    int shift_ = 0;
    int overflow_ = 0;
};

// How a countdown writes its seconds.
enum class CountdownForm {
    clock,   // minutes and seconds: 04:59
    seconds, // a plain whole number: 12
};

// A countdown, amber when urgent. Each changed digit rolls down into place
// over a quarter second, eased out, and the colour eases to and from amber;
// only the countdown is drawn again then.
class IslandCountdown : public QWidget {
    Q_OBJECT

  public:
    // A clock at a size, medium weight.
    explicit IslandCountdown(qreal points, QWidget* parent = nullptr);
    // Digits of one width in the font.
    IslandCountdown(const QFont& font, CountdownForm form, QWidget* parent = nullptr);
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
    // A character shaped once, and how far it moves the pen.
    struct Glyph {
        QStaticText text;
        qreal advance = 0;
    };

    QString format(double remaining) const;
    // The clock changes every second and rolls in between: shaping its
    // text on every frame was most of what the island cost during a session.
    const Glyph& glyph(QChar character);

    QFont font_;
    CountdownForm form_;
    ClockValue value_;
    QString leaving_; // the text rolling out
    qreal rolled_ = 1;
    qreal amber_ = 0;
    Tween roll_;
    Tween tint_;
    std::map<char16_t, Glyph> glyphs_;
};

// The island's small ring: a track in white at 0.12, an arc of 2 points in
// the accent colour, amber when urgent, and an urgent ring breathes.
class IslandRing : public ProgressRing {
    Q_OBJECT

  public:
    explicit IslandRing(qreal diameter, QWidget* parent = nullptr);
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

// The island's hold to end a session: a red capsule 128 × 24 that reads
// "Hold to end" until it is held.
class IslandHold : public HoldButton {
    Q_OBJECT

  public:
    IslandHold(double seconds, std::function<void()> action, QWidget* parent = nullptr);
};

} // namespace halvenmoor
