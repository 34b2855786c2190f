#include "Halvenmoor/onboarding/OnboardingShieldText.h"

#include <array>

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingScreens.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor {

namespace {

constexpr TimingCurve arrivalCurve{0.22, 1, 0.36, 1};

// Draws its part faded in and risen into place as `progress` goes from 0
// (clear, 14 points low) to 1, all at the opacity `fade` of the whole text.
// The parts carry the text's fade themselves: an effect on the text as well
// would nest effects, and the inner ones would paint on a device no longer
// active.
class ArrivalEffect : public QGraphicsEffect {
  public:
    using QGraphicsEffect::QGraphicsEffect;

    void setProgress(qreal progress) {
        if (progress != progress_) {
            progress_ = progress;
            update();
        }
    }
    void setFade(qreal fade) {
        if (fade != fade_) {
            fade_ = fade;
            update();
        }
    }

  protected:
    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, 0, 0, 14); }

    void draw(QPainter* painter) override {
        if (progress_ >= 1 && fade_ >= 1) {
            drawSource(painter);
            return;
        }
        if (progress_ <= 0 || fade_ <= 0) {
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        painter->save();
        painter->setOpacity(painter->opacity() * progress_ * fade_);
        painter->drawPixmap(QPointF(offset) + QPointF(0, (1 - progress_) * 14), pixmap);
        painter->restore();
    }

  private:
    qreal progress_ = 1;
    qreal fade_ = 1;
};

ArrivalEffect* arrivalOf(QWidget* part) {
    return static_cast<ArrivalEffect*>(part->graphicsEffect());
}

// The check mark of a guarantee, in the accent colour.
class CheckMark : public QWidget {
  public:
    explicit CheckMark(QWidget* parent) : QWidget(parent) {
        setFixedSize(14, 14);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        followLookAndLanguage(this, [this] { update(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0,
                           symbolPixmap(QStringLiteral("checkmark"), QSizeF(14, 14),
                                        color(PaletteColor::accent), devicePixelRatioF()));
    }
};

QWidget* guaranteeRow(QWidget* parent, TextLabel*& label) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new CheckMark(row), 0, Qt::AlignVCenter);
    label = new TextLabel(QString(), systemFont(17, QFont::Medium), PaletteColor::ink, row);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch();
    return row;
}

TextLabel* centredLabel(QWidget* parent, const QFont& font, PaletteColor colour) {
    auto* label = new TextLabel(QString(), font, colour, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

} // namespace

OnboardingShieldText::Content OnboardingShieldText::content(OnboardingAudience audience,
                                                            std::optional<std::int64_t> lockDays,
                                                            bool isAdmin, bool keepGuaranteed) {
    Content c;
    c.keepGuaranteed = keepGuaranteed;
    const QString closes = onboardingText("Known browsers it can't read are closed.");
    if (audience == OnboardingAudience::me) {
        c.title = onboardingText("Make it hard to undo.");
        c.secondRow = onboardingText("Locked blocks can't be switched off in the app.");
        if (lockDays) {
            c.thirdRow = closes;
        }
        c.lockChoice = true;
        c.lockNote = lockDays.has_value();
        c.subtitle = onboardingText("In connected browsers. Not unbreakable, just hard.");
    } else {
        c.title = isAdmin ? onboardingText("Locked with your password.")
                          : onboardingText("Hard for a child to undo.");
        c.secondRow = onboardingText("Changes in the app need your password.");
        c.thirdRow = closes;
        c.subtitle = onboardingText("In connected browsers. No blocker replaces a parent.");
    }
    return c;
}

OnboardingShieldText::OnboardingShieldText(OnboardingShieldServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    title_ = centredLabel(this, systemFont(30, QFont::Bold), PaletteColor::ink);
    column->addWidget(title_);

    // The rows, as a block of leading-aligned lines centred under the title.
    rows_ = new QWidget(this);
    auto* rows = new QVBoxLayout(rows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(9);
    keepOffer_ = new QWidget(rows_);
    auto* offer = new QHBoxLayout(keepOffer_);
    offer->setContentsMargins(0, 0, 0, 0);
    offer->setSpacing(12);
    keepOfferText_ = new TextLabel(QString(), systemFont(17, QFont::Medium), PaletteColor::ink, keepOffer_);
    offer->addWidget(keepOfferText_, 0, Qt::AlignVCenter);
    turnOn_ = new SheetButton(QString(), true, true, [this] {
        if (services_.keepBlocking) {
            services_.keepBlocking();
        }
        refresh();
    });
    offer->addWidget(turnOn_, 0, Qt::AlignVCenter);
    offer->addStretch();
    rows->addWidget(keepOffer_);
    keepGuarantee_ = guaranteeRow(rows_, keepGuaranteeText_);
    rows->addWidget(keepGuarantee_);
    rows->addWidget(guaranteeRow(rows_, second_));
    thirdRow_ = guaranteeRow(rows_, third_);
    rows->addWidget(thirdRow_);
    column->addWidget(rows_, 0, Qt::AlignHCenter);

    lock_ = new QWidget(this);
    auto* lock = new QVBoxLayout(lock_);
    lock->setContentsMargins(0, 0, 0, 0);
    lock->setSpacing(6);
    auto* choice = new QWidget(lock_);
    auto* line = new QHBoxLayout(choice);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    lockLabel_ = new TextLabel(QString(), systemFont(14), PaletteColor::inkMuted, choice);
    line->addWidget(lockLabel_, 0, Qt::AlignVCenter);
    pills_ =
        new PillChoice({{QString(), 1}, {QString(), 3}, {QString(), 5}, {QString(), 0}}, QVariant(0), choice);
    line->addWidget(pills_, 0, Qt::AlignVCenter);
    lock->addWidget(choice, 0, Qt::AlignHCenter);
    lockNote_ = centredLabel(lock_, systemFont(13), PaletteColor::inkMuted);
    lock->addWidget(lockNote_);
    column->addWidget(lock_);

    subtitle_ = centredLabel(this, systemFont(13), PaletteColor::inkMuted);
    column->addWidget(subtitle_);

    connect(pills_, &PillChoice::selectionChanged, this, [this](const QVariant& value) {
        const std::int64_t days = value.toLongLong();
        const std::optional<std::int64_t> chosen =
            days == 0 ? std::nullopt : std::optional<std::int64_t>(days);
        lockDays_ = chosen;
        rebuild();
        emit lockDaysChosen(chosen);
    });

    for (QWidget* part : parts()) {
        part->setGraphicsEffect(new ArrivalEffect(part));
    }
    built_ = true;
    followLookAndLanguage(this, [this] { rebuild(); });
}

std::array<QWidget*, 4> OnboardingShieldText::parts() const {
    return {title_, rows_, lock_, subtitle_};
}

void OnboardingShieldText::setFade(qreal fade) {
    for (QWidget* part : parts()) {
        arrivalOf(part)->setFade(fade);
    }
}

void OnboardingShieldText::setAnswers(OnboardingAudience audience, std::optional<std::int64_t> lockDays,
                                      bool isAdmin) {
    audience_ = audience;
    lockDays_ = lockDays;
    isAdmin_ = isAdmin;
    rebuild();
}

void OnboardingShieldText::refresh() {
    rebuild();
}

void OnboardingShieldText::rebuild() {
    if (!built_) {
        return;
    }
    // The administrator's keep agent keeps blocking whatever the app's own
    // agent says.
    const bool guaranteed = (services_.keepAgentInstalled && services_.keepAgentInstalled()) ||
                            (services_.keepsBlocking && services_.keepsBlocking());
    shown_ = content(audience_, lockDays_, isAdmin_, guaranteed);

    title_->setText(shown_.title);
    keepOfferText_->setText(onboardingText("Keep blocking after it's quit"));
    turnOn_->setText(onboardingText("Turn on"));
    turnOn_->setAccessibleName(turnOn_->text());
    turnOn_->updateGeometry();
    keepGuaranteeText_->setText(onboardingText("Quit it. It keeps blocking."));
    keepOffer_->setVisible(!shown_.keepGuaranteed);
    keepGuarantee_->setVisible(shown_.keepGuaranteed);
    second_->setText(shown_.secondRow);
    third_->setText(shown_.thirdRow.value_or(QString()));
    thirdRow_->setVisible(shown_.thirdRow.has_value());

    lock_->setVisible(shown_.lockChoice);
    lockLabel_->setText(onboardingText("Lock my plan for"));
    pills_->setTitles({onboardingText("1 day"), onboardingText("3 days"), onboardingText("5 days"),
                       onboardingText("Not now")});
    pills_->setSelection(QVariant(static_cast<qlonglong>(lockDays_.value_or(0))));
    lockNote_->setText(onboardingText("The lock starts once blocking works in your browser."));
    lockNote_->setVisible(shown_.lockNote);
    subtitle_->setText(shown_.subtitle);
}

void OnboardingShieldText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The keeper may have changed outside the app since it was last read.
    if (services_.refreshKeeper) {
        services_.refreshKeeper();
    }
    rebuild();

    // The title, the rows, the lock choice and the subtitle arrive in turn.
    const std::array<double, 4> delays{0.2, 0.3, 0.4, 0.5};
    if (arrival_) {
        arrival_->stop(); // it deletes itself
    }
    const std::array<QWidget*, 4> arriving = parts();
    for (QWidget* part : arriving) {
        arrivalOf(part)->setProgress(animationsEnabled() ? 0 : 1);
    }
    if (!animationsEnabled()) {
        return;
    }
    auto* arrival = new QVariantAnimation(this);
    arrival_ = arrival;
    arrival->setStartValue(0.0);
    arrival->setEndValue(1.05);
    arrival->setDuration(1050);
    connect(arrival, &QVariantAnimation::valueChanged, this, [arriving, delays](const QVariant& value) {
        const double seconds = value.toDouble();
        for (std::size_t i = 0; i < arriving.size(); ++i) {
            arrivalOf(arriving[i])->setProgress(arrivalCurve((seconds - (delays[i] + 0.1)) / 0.45));
        }
    });
    connect(arrival, &QVariantAnimation::finished, this, [arriving] {
        for (QWidget* part : arriving) {
            arrivalOf(part)->setProgress(1);
        }
    });
    arrival->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace halvenmoor
