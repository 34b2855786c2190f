#include "Halvenmoor/onboarding/OnboardingStepper.h"

#include <algorithm>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingPress.h"
#include "Halvenmoor/ui/DrawnText.h"
#include "Halvenmoor/ui/Symbols.h"

namespace halvenmoor {

namespace {

// The round minus or plus.
class RoundStep : public QAbstractButton {
  public:
    RoundStep(const QString& symbol, const QString& name, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol) {
        setAccessibleName(name);
        setFixedSize(54, 54);
        setAutoRepeat(true);
        setAutoRepeatDelay(400);
        setAutoRepeatInterval(90);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        OnboardingPress{0.94}.apply(painter, *this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::contrast, 0.07));
        painter.drawEllipse(QRectF(rect()));
        const QSizeF side(18, 18);
        const QPointF at = QRectF(rect()).center() - QPointF(9, 9);
        painter.drawPixmap(at, symbolPixmap(symbol_, side,
                                            color(isEnabled() ? PaletteColor::ink : PaletteColor::inkFaint),
                                            devicePixelRatioF()));
    }

  private:
    QString symbol_;
};

// The number, heavy and in the accent colour, at least 250 points wide.
class StepNumber : public QWidget, public DrawsText {
  public:
    explicit StepNumber(QWidget* parent) : QWidget(parent) {
        setMinimumWidth(250);
        setFixedHeight(QFontMetrics(monospacedDigitFont(64, QFont::Black)).height());
    }
    void setText(const QString& text) {
        text_ = text;
        update();
    }
    std::vector<DrawnText> drawnTexts() const override { return {{text_, shownFont(), QRectF(rect()), 1}}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(shownFont());
        painter.setPen(color(PaletteColor::accent));
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

  private:
    // Shrinks down to 0.6 of its size when room is short.
    QFont shownFont() const {
        QFont font = monospacedDigitFont(64, QFont::Black);
        const double needed = QFontMetricsF(font).horizontalAdvance(text_);
        if (needed > width() && needed > 0) {
            font.setPixelSize(std::max(1, qFloor(64 * std::max(0.6, width() / needed))));
        }
        return font;
    }

    QString text_;
};

} // namespace

OnboardingStepper::OnboardingStepper(std::int64_t value, std::int64_t low, std::int64_t high,
                                     std::function<QString(std::int64_t)> label,
                                     std::function<void(std::int64_t)> changed, QWidget* parent)
    : QWidget(parent), value_(std::clamp(value, low, high)), low_(low), high_(high), label_(std::move(label)),
      changed_(std::move(changed)) {
    // Minus on the left and plus on the right in every language.
    setLayoutDirection(Qt::LeftToRight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(26);
    minus_ = new RoundStep(QStringLiteral("minus"), QStringLiteral("-"), this);
    plus_ = new RoundStep(QStringLiteral("plus"), QStringLiteral("+"), this);
    auto* number = new StepNumber(this);
    number_ = number;
    row->addWidget(minus_);
    row->addWidget(number_);
    row->addWidget(plus_);
    connect(minus_, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(plus_, &QAbstractButton::clicked, this, [this] { step(1); });
    refresh();
}

void OnboardingStepper::step(int by) {
    const std::int64_t next = std::clamp(value_ + by, low_, high_);
    if (next == value_) {
        return;
    }
    value_ = next;
    refresh();
    if (changed_) {
        changed_(value_);
    }
}

void OnboardingStepper::refresh() {
    minus_->setEnabled(value_ > low_);
    plus_->setEnabled(value_ < high_);
    static_cast<StepNumber*>(number_)->setText(label());
    setAccessibleName(label());
}

} // namespace halvenmoor
