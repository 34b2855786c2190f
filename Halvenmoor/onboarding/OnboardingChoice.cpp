#include "Halvenmoor/onboarding/OnboardingChoice.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QVariantAnimation>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingPress.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/Tween.h"

namespace halvenmoor {

namespace {
constexpr int padding = 14;
constexpr int iconSide = 36;
constexpr int checkSide = 17;
constexpr int gap = 12;

// What assistive technology reads of a choice: a button that is checked and
// selected while on, which toggles.
class ChoiceAccessible : public QAccessibleWidget {
  public:
    explicit ChoiceAccessible(OnboardingChoice* choice) : QAccessibleWidget(choice, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const bool on = static_cast<const OnboardingChoice*>(widget())->isOn();
        state.checkable = true;
        state.checked = on;
        state.selectable = true;
        state.selected = on;
        return state;
    }
    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (name == toggleAction() || name == pressAction()) {
            static_cast<OnboardingChoice*>(widget())->click();
        }
    }
};

QAccessibleInterface* choiceAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(OnboardingChoice::staticMetaObject.className())) {
        if (auto* choice = qobject_cast<OnboardingChoice*>(object)) {
            return new ChoiceAccessible(choice);
        }
    }
    return nullptr;
}

} // namespace

OnboardingChoice::OnboardingChoice(const QString& title, bool isOn, Icon icon, std::function<void()> action,
                                   QWidget* parent)
    : QAbstractButton(parent), on_(isOn), shown_(isOn ? 1 : 0), icon_(std::move(icon)),
      spring_(new QVariantAnimation(this)) {
    // Before anything names it: the first reading is kept for the widget's life.
    static const bool accessible = [] {
        QAccessible::installFactory(choiceAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
}

void OnboardingChoice::setOn(bool on) {
    if (on_ != on) {
        on_ = on;
        const double target = on ? 1 : 0;
        if (animationsEnabled() && isVisible()) {
            springTo(*spring_, shown_, target); // from where a switch under way has got to
        } else {
            spring_->stop();
            shown_ = target;
            update();
        }
        QAccessible::State changed;
        changed.checked = true;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QRectF OnboardingChoice::titleRect(const QRectF& frame) const {
    const double start = padding + iconSide + gap;
    const double end = padding + checkSide + gap;
    QRectF text(frame.left() + start, frame.top(), frame.width() - start - end, frame.height());
    if (isRightToLeft()) {
        text.moveLeft(frame.left() + end);
    }
    return text;
}

int OnboardingChoice::heightForWidth(int width) const {
    const QFontMetrics metrics(systemFont(15, QFont::DemiBold));
    const QRect text = titleRect(QRectF(0, 0, width, 60)).toRect();
    const QRect bound =
        metrics.boundingRect(QRect(0, 0, std::max(1, text.width()), 1000), Qt::TextWordWrap, this->text());
    return std::max(60, std::min(bound.height(), 2 * metrics.lineSpacing()) + 24);
}

std::vector<DrawnText> OnboardingChoice::drawnTexts() const {
    return {{text(), systemFont(15, QFont::DemiBold), titleRect(QRectF(rect())), 2}};
}

QSize OnboardingChoice::sizeHint() const {
    return {260, heightForWidth(260)};
}

QSize OnboardingChoice::minimumSizeHint() const {
    return {10, 60};
}

void OnboardingChoice::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void OnboardingChoice::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void OnboardingChoice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnboardingPress{0.97}.apply(painter, *this);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Colours and opacity stop at their ends; the mark's size follows the
    // spring past them, which is its bounce.
    const double shown = std::clamp(shown_, 0.0, 1.0);
    fillWithBorder(
        painter, frame, 14,
        OnboardingPress::hovered(
            blended(color(PaletteColor::contrast, 0.035), color(PaletteColor::accentWash), shown), *this),
        blended(color(PaletteColor::contrast, 0.07), color(PaletteColor::accent), shown));
    const bool rtl = isRightToLeft();
    const double iconX = rtl ? frame.right() - padding - iconSide : frame.left() + padding;
    const QRectF iconFrame(iconX, frame.center().y() - iconSide / 2.0, iconSide, iconSide);
    if (icon_) {
        const QPixmap picture = icon_(devicePixelRatioF());
        if (!picture.isNull()) {
            const QSizeF size = picture.deviceIndependentSize().scaled(iconFrame.size(), Qt::KeepAspectRatio);
            const QRectF target(iconFrame.center() - QPointF(size.width() / 2, size.height() / 2), size);
            painter.drawPixmap(target, picture, QRectF(picture.rect()));
        }
    }
    painter.setFont(systemFont(15, QFont::DemiBold));
    painter.setPen(color(PaletteColor::ink));
    const QRectF text = titleRect(frame);
    painter.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextWordWrap,
                     this->text());
    if (shown > 0) {
        const double checkX = rtl ? frame.left() + padding : frame.right() - padding - checkSide;
        const QRectF check(checkX, frame.center().y() - checkSide / 2.0, checkSide, checkSide);
        const double scale = std::max(0.0, 0.5 + 0.5 * shown_);
        painter.save();
        painter.setOpacity(painter.opacity() * shown);
        painter.translate(check.center());
        painter.scale(scale, scale);
        painter.translate(-check.center());
        painter.drawPixmap(check.topLeft(),
                           symbolPixmap(QStringLiteral("checkmark.circle.fill"), check.size(),
                                        color(PaletteColor::accent), devicePixelRatioF()));
        painter.restore();
    }
}

} // namespace halvenmoor
