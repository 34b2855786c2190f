#include "Halvenmoor/onboarding/OnboardingStepper.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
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

// What assistive technology reads of a stepper: one spin box named by its
// label, without the minus and plus inside it, whose value it can set or
// step within the range.
class StepperAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit StepperAccessible(OnboardingStepper* stepper)
        : QAccessibleWidget(stepper, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name || kind == QAccessible::Value) {
            return stepper()->label();
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QVariant currentValue() const override { return QVariant::fromValue(qint64(stepper()->value())); }
    void setCurrentValue(const QVariant& value) override {
        const qint64 wanted = std::clamp<qint64>(value.toLongLong(), stepper()->low(), stepper()->high());
        stepper()->step(static_cast<int>(wanted - stepper()->value()));
    }
    QVariant maximumValue() const override { return QVariant::fromValue(qint64(stepper()->high())); }
    QVariant minimumValue() const override { return QVariant::fromValue(qint64(stepper()->low())); }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction()) {
            stepper()->step(1);
        } else if (name == decreaseAction()) {
            stepper()->step(-1);
        }
    }

  private:
    OnboardingStepper* stepper() const { return static_cast<OnboardingStepper*>(widget()); }
};

QAccessibleInterface* stepperAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(OnboardingStepper::staticMetaObject.className())) {
        if (auto* stepper = qobject_cast<OnboardingStepper*>(object)) {
            return new StepperAccessible(stepper);
        }
    }
    return nullptr;
}

} // namespace

OnboardingStepper::OnboardingStepper(std::int64_t value, std::int64_t low, std::int64_t high,
                                     std::function<QString(std::int64_t)> label,
                                     std::function<void(std::int64_t)> changed, QWidget* parent)
    : QWidget(parent), value_(std::clamp(value, low, high)), low_(low), high_(high), label_(std::move(label)),
      changed_(std::move(changed)) {
    // Before anything names it: the first reading is kept for the widget's life.
    static const bool accessible = [] {
        QAccessible::installFactory(stepperAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::TabFocus);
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

void OnboardingStepper::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        step(1);
        return;
    case Qt::Key_Down:
    case Qt::Key_Left:
        step(-1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void OnboardingStepper::refresh() {
    minus_->setEnabled(value_ > low_);
    plus_->setEnabled(value_ < high_);
    static_cast<StepNumber*>(number_)->setText(label());
    setAccessibleName(label());
    QAccessibleValueChangeEvent changed(this, QVariant::fromValue(qint64(value_)));
    QAccessible::updateAccessibility(&changed);
}

} // namespace halvenmoor
