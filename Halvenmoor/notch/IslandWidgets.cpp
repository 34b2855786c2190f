#include "Halvenmoor/notch/IslandWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/notch/IslandShapes.h"
#include "Halvenmoor/text/FormatClock.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TierName.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"
#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor {

namespace {

QColor white(qreal opacity) {
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// The lines of a text laid out at a width, at most `maxLines`, the last one
// cut when more would follow.
struct Laid {
    std::vector<QString> lines;
    QFont font;
    qreal height = 0;
    bool elided = false;
};

// At its smallest a text may take `overflow` lines more.
Laid layOut(const QString& text, QFont font, int maxLines, qreal width, qreal minimumScale,
            Qt::LayoutDirection direction, int overflow = 0) {
    const int base = font.pixelSize();
    for (int size = base;; --size) {
        font.setPixelSize(size);
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(maxLines + overflow > 1 ? QTextOption::WordWrap : QTextOption::NoWrap);
        option.setTextDirection(direction);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<std::pair<int, int>> spans;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width);
            spans.emplace_back(line.textStart(), line.textLength());
        }
        layout.endLayout();
        const bool smallest = size <= std::ceil(base * minimumScale) || size <= 1;
        const int allowed = smallest ? maxLines + overflow : maxLines;
        const bool fits = static_cast<int>(spans.size()) <= allowed &&
                          (allowed > 1 || QFontMetricsF(font).horizontalAdvance(text) <= width);
        if (fits || smallest) {
            Laid laid;
            laid.font = font;
            laid.elided = !fits;
            const QFontMetricsF metrics(font);
            const int shown = std::min(static_cast<int>(spans.size()), allowed);
            for (int index = 0; index < shown; ++index) {
                QString line = text.mid(spans[index].first, index + 1 == shown && !fits
                                                                ? text.size() - spans[index].first
                                                                : spans[index].second);
                if (index + 1 == shown && !fits) {
                    line = metrics.elidedText(line.simplified(), Qt::ElideRight, width);
                }
                laid.lines.push_back(line.trimmed());
            }
            laid.height = std::max(1, shown) * metrics.lineSpacing();
            return laid;
        }
    }
}

} // namespace

QColor islandColor(IslandInk ink) {
    switch (ink) {
    case IslandInk::text:
        return white(0.95);
    case IslandInk::secondary:
        return white(0.62);
    case IslandInk::faint:
        return white(0.4);
    case IslandInk::quiet:
        return white(0.12);
    case IslandInk::black:
        return Qt::black;
    case IslandInk::accent:
        return paletteColor(PaletteColor::accent).dark();
    case IslandInk::amber:
        return paletteColor(PaletteColor::warning).dark();
    case IslandInk::red:
        return paletteColor(PaletteColor::danger).dark();
    }
    return white(0.95);
}

QEasingCurve islandEaseOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// ---- Text -------------------------------------------------------------------

IslandText::IslandText(const QFont& font, IslandInk ink, int maxLines, QWidget* parent)
    : QWidget(parent), font_(font), ink_(ink), maxLines_(std::max(1, maxLines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(policy);
}

void IslandText::setText(const QString& text) {
    if (text_ != text) {
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
}

void IslandText::setInk(IslandInk ink) {
    if (ink_ != ink) {
        ink_ = ink;
        update();
    }
}

void IslandText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void IslandText::setStruck(bool struck) {
    struck_ = struck;
    update();
}

QSize IslandText::sizeHint() const {
    const QFontMetricsF metrics(font_);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1,
            static_cast<int>(std::ceil(metrics.lineSpacing())) + shift_};
}

QSize IslandText::minimumSizeHint() const {
    const QFontMetricsF metrics(font_);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))) + 1,
            static_cast<int>(std::ceil(metrics.lineSpacing())) + shift_};
}

int IslandText::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(
               layOut(text_, font_, maxLines_, width, minimumScale_, direction_, overflow_).height)) +
           shift_;
}

void IslandText::setTextDirection(Qt::LayoutDirection direction) {
    direction_ = direction;
    directionTold_ = true;
    updateGeometry();
    update();
}

void IslandText::setBaselineShift(int pixels) {
    shift_ = pixels;
    updateGeometry();
    update();
}

bool IslandText::isElided() const {
    return !text_.isEmpty() &&
           layOut(text_, font_, maxLines_, width(), minimumScale_, direction_, overflow_).elided;
}

int IslandText::linesHeight() const {
    return static_cast<int>(std::ceil(
               layOut(text_, font_, maxLines_, width(), minimumScale_, direction_, overflow_).height)) +
           shift_;
}

void IslandText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Laid laid = layOut(text_, font_, maxLines_, width(), minimumScale_, direction_, overflow_);
    QFont font = laid.font;
    font.setStrikeOut(struck_);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    qreal y = shift_;
    if (alignment_ & Qt::AlignVCenter) {
        y += (height() - shift_ - laid.height) / 2;
    } else if (alignment_ & Qt::AlignBottom) {
        y = height() - laid.height;
    }
    // The island lays out left to right whatever the language, so its
    // alignments are absolute, even for a line of Arabic.
    const int direction = !directionTold_                 ? 0
                          : direction_ == Qt::RightToLeft ? Qt::TextForceRightToLeft
                                                          : Qt::TextForceLeftToRight;
    for (const QString& line : laid.lines) {
        const QRectF box(0, y, width(), metrics.lineSpacing());
        if (struck_) {
            // The strike in its own ink, over the text's.
            painter.setPen(islandColor(ink_));
            QFont plain = laid.font;
            painter.setFont(plain);
            painter.drawText(box,
                             static_cast<int>((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter |
                                              Qt::AlignAbsolute) |
                                 direction,
                             line);
            const qreal advance = std::min<qreal>(metrics.horizontalAdvance(line), width());
            const qreal left = (alignment_ & Qt::AlignRight) ? width() - advance : 0;
            painter.setPen(QPen(islandColor(IslandInk::faint), 1));
            const qreal middle = box.center().y() + 0.5;
            painter.drawLine(QPointF(left, middle), QPointF(left + advance, middle));
        } else {
            painter.setPen(islandColor(ink_));
            painter.drawText(box,
                             static_cast<int>((alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter |
                                              Qt::AlignAbsolute) |
                                 direction,
                             line);
        }
        y += metrics.lineSpacing();
    }
}

// ---- Countdown ------------------------------------------------------------------

IslandCountdown::IslandCountdown(qreal points, QWidget* parent)
    : IslandCountdown(monospacedDigitFont(points, QFont::Medium), CountdownForm::clock, parent) {}

IslandCountdown::IslandCountdown(const QFont& font, CountdownForm form, QWidget* parent)
    : QWidget(parent), font_(font), form_(form), roll_(250, islandEaseOut()),
      tint_(quickAnimation().milliseconds, quickAnimation().curve) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&roll_, &Tween::changed, this, [this](qreal value) {
        rolled_ = value;
        update();
    });
    connect(&tint_, &Tween::changed, this, [this](qreal value) {
        amber_ = value;
        update();
    });
}

QString IslandCountdown::format(double remaining) const {
    if (form_ == CountdownForm::clock) {
        return formatClock(remaining);
    }
    // Whole seconds, rounded up as the clock rounds them; far-off values
    // stay in range.
    return QString::number(static_cast<long long>(std::ceil(std::clamp(remaining, 0.0, 1e12))));
}

QString IslandCountdown::text() const {
    return format(value_.remaining);
}

bool IslandCountdown::isMoving() const {
    return roll_.isRunning() || tint_.isRunning();
}

void IslandCountdown::setValue(const ClockValue& value) {
    const QString before = text();
    const QString after = format(value.remaining);
    const bool urgencyChanged = value.urgent != value_.urgent;
    value_ = value;
    if (before == after && !urgencyChanged) {
        return;
    }
    const bool moving = animationsEnabled() && isVisible();
    if (before != after) {
        setAccessibleName(after);
        if (before.size() != after.size()) {
            updateGeometry();
        }
        if (moving) {
            leaving_ = before;
            roll_.start();
        } else {
            roll_.stop();
            rolled_ = 1;
        }
    }
    if (urgencyChanged) {
        const qreal target = value.urgent ? 1 : 0;
        tint_.stop();
        if (moving) {
            tint_.start(amber_, target);
        } else {
            amber_ = target;
        }
    }
    update();
}

QSize IslandCountdown::sizeHint() const {
    const QFontMetricsF metrics(font_);
    // Wide enough for any digits in this form of the clock.
    QString widest = text();
    for (QChar& character : widest) {
        if (character.isDigit()) {
            character = QLatin1Char('0');
        }
    }
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(widest))) + 2,
            static_cast<int>(std::ceil(metrics.height()))};
}

const IslandCountdown::Glyph& IslandCountdown::glyph(QChar character) {
    auto found = glyphs_.find(character.unicode());
    if (found == glyphs_.end()) {
        Glyph made{QStaticText(QString(character)), QFontMetricsF(font_).horizontalAdvance(character)};
        made.text.setTextFormat(Qt::PlainText);
        made.text.prepare(QTransform(), font_);
        found = glyphs_.emplace(character.unicode(), std::move(made)).first;
    }
    return found->second;
}

void IslandCountdown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(blended(islandColor(IslandInk::text), islandColor(IslandInk::amber), amber_));
    const QString shown = text();
    const QFontMetricsF metrics(font_);
    // A prepared text is placed by the top of its line.
    const qreal top = (height() - metrics.height()) / 2;
    const bool rolling = rolled_ < 1 && leaving_.size() == shown.size();
    // Each changed digit: the old one slides down and fades out while the
    // new one comes down from above into its place.
    const qreal travel = metrics.height() * 0.6;
    if (rolling) {
        painter.setClipRect(rect());
    }
    qreal x = 0;
    for (qsizetype index = 0; index < shown.size(); ++index) {
        const Glyph& now = glyph(shown[index]);
        if (!rolling || shown[index] == leaving_[index]) {
            painter.setOpacity(1);
            painter.drawStaticText(QPointF(x, top), now.text);
        } else {
            painter.setOpacity(1 - rolled_);
            painter.drawStaticText(QPointF(x, top + travel * rolled_), glyph(leaving_[index]).text);
            painter.setOpacity(rolled_);
            painter.drawStaticText(QPointF(x, top - travel * (1 - rolled_)), now.text);
        }
        x += now.advance;
    }
}

// ---- Ring -------------------------------------------------------------------------

IslandRing::IslandRing(qreal diameter, QWidget* parent)
    : ProgressRing(RingLook{diameter, 2, islandColor(IslandInk::quiet), islandColor(IslandInk::accent),
                            islandColor(IslandInk::amber), true},
                   parent) {}

// ---- Bar ------------------------------------------------------------------------------

IslandBar::IslandBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
}

void IslandBar::setProgress(double progress) {
    if (progress == progress_) {
        return;
    }
    // A step under a pixel is taken at once, and drawn only once it shows.
    const double pixels =
        std::abs(IslandShapes::barFill(width(), progress) - IslandShapes::barFill(width(), shown_));
    if (animationsEnabled() && isVisible() && pixels >= 1) {
        springTo(move_, shown_, progress);
    } else {
        move_.stop();
        shown_ = progress;
    }
    progress_ = progress;
    if (std::abs(IslandShapes::barFill(width(), shown_) - IslandShapes::barFill(width(), drawn_)) >= 0.25) {
        update();
    }
}

void IslandBar::paintEvent(QPaintEvent*) {
    drawn_ = shown_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), height());
    painter.fillPath(capsule(track), islandColor(IslandInk::quiet));
    const QRectF fill(0, 0, IslandShapes::barFill(width(), shown_), height());
    QColor glow = islandColor(IslandInk::accent);
    // The glow: the fill's colour fading out around it.
    for (int ring = 3; ring >= 1; --ring) {
        glow.setAlphaF(static_cast<float>(0.55 / (ring * 3)));
        painter.fillPath(capsule(fill.adjusted(-ring, -ring, ring, ring)), glow);
    }
    painter.fillPath(capsule(fill), islandColor(IslandInk::accent));
}

// ---- Check mark -----------------------------------------------------------------------

IslandCheckmark::IslandCheckmark(QWidget* parent) : QWidget(parent) {
    setFixedSize(24, 24);
    draw_.setStartValue(0.0);
    draw_.setEndValue(1.0);
    draw_.setDuration(550);
    draw_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&draw_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        drawn_ = value.toReal();
        update();
    });
}

void IslandCheckmark::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) {
        return;
    }
    started_ = true;
    if (!animationsEnabled()) {
        drawn_ = 1;
        update();
        return;
    }
    QTimer::singleShot(150, this, [this] { draw_.start(); });
}

void IslandCheckmark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(islandColor(IslandInk::quiet), 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    if (drawn_ <= 0) {
        return;
    }
    painter.setPen(QPen(islandColor(IslandInk::accent), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(circle, 90 * 16, -static_cast<int>(std::round(drawn_ * 360 * 16)));
    const QPainterPath tick = IslandShapes::tick(QRectF(rect()).adjusted(6, 6, -6, -6));
    QPainterPath part;
    const qreal length = tick.length() * drawn_;
    part.moveTo(tick.pointAtPercent(0));
    for (int step = 1; step <= 24; ++step) {
        part.lineTo(tick.pointAtPercent(tick.percentAtLength(length * step / 24)));
    }
    painter.setPen(QPen(islandColor(IslandInk::accent), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(part);
}

// ---- Spinner ---------------------------------------------------------------------------

IslandSpinner::IslandSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(900);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (animationsEnabled()) {
        turn_.start();
    }
}

void IslandSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(rect()).center());
    painter.rotate(turn_.currentValue().toDouble());
    painter.setPen(QPen(islandColor(IslandInk::secondary), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(-6, -6, 12, 12), 90 * 16, -270 * 16);
}

// ---- Symbol --------------------------------------------------------------------------------

IslandSymbol::IslandSymbol(const QString& name, qreal points, IslandInk ink, QSize box, QWidget* parent)
    : QWidget(parent), name_(name), points_(points), ink_(ink), box_(box) {
    setFixedSize(box);
}

void IslandSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn from its SVG once for each pixel density.
    if (drawn_.isNull() || drawn_.devicePixelRatio() != devicePixelRatioF()) {
        drawn_ = symbolPixmap(name_, QSizeF(points_, points_), islandColor(ink_), devicePixelRatioF());
    }
    const QPixmap& symbol = drawn_;
    if (symbol.isNull()) {
        return;
    }
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
}

// ---- Tier tag -------------------------------------------------------------------------------

IslandTierTag::IslandTierTag(Tier tier, QWidget* parent)
    : QWidget(parent), tier_(tier), text_(tierName(tier)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

QSize IslandTierTag::sizeHint() const {
    const QFontMetricsF metrics(systemFont(10, QFont::Medium));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 12,
            static_cast<int>(std::ceil(metrics.height())) + 4};
}

void IslandTierTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(QRectF(rect())), islandColor(IslandInk::quiet));
    painter.setFont(systemFont(10, QFont::Medium));
    const IslandInk ink = tier_ == Tier::gentle ? IslandInk::secondary
                          : tier_ == Tier::firm ? IslandInk::accent
                                                : IslandInk::amber;
    painter.setPen(islandColor(ink));
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

// ---- Button -----------------------------------------------------------------------------------

IslandButton::IslandButton(const QString& title, bool prominent, std::function<void()> action,
                           QWidget* parent)
    : QAbstractButton(parent), prominent_(prominent) {
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

QSize IslandButton::sizeHint() const {
    const QFontMetricsF metrics(systemFont(11, QFont::DemiBold));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 24,
            static_cast<int>(std::ceil(metrics.height())) + 12};
}

bool IslandButton::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        update();
    }
    return QAbstractButton::event(event);
}

void IslandButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = prominent_     ? islandColor(IslandInk::accent)
                        : underMouse() ? white(0.2)
                                       : islandColor(IslandInk::quiet);
    painter.fillPath(capsule(QRectF(rect())), fill);
    painter.setFont(systemFont(11, QFont::DemiBold));
    painter.setPen(islandColor(prominent_ ? IslandInk::black : IslandInk::text));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- Hold ---------------------------------------------------------------------------------------

namespace {

HoldLook islandHoldLook() {
    QColor red = islandColor(IslandInk::red);
    red.setAlphaF(0.35F);
    return HoldLook{.size = {128, 24},
                    .radius = 12,
                    .track = islandColor(IslandInk::quiet),
                    .fill = red,
                    .ink = islandColor(IslandInk::red),
                    .font = systemFont(11, QFont::DemiBold),
                    .idleKey = QStringLiteral("Hold to end")};
}

} // namespace

IslandHold::IslandHold(double seconds, std::function<void()> action, QWidget* parent)
    : HoldButton(seconds, islandHoldLook(), std::move(action), parent) {}

} // namespace halvenmoor
