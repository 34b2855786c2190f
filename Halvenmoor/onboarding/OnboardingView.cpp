#include "Halvenmoor/onboarding/OnboardingView.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingButton.h"
#include "Halvenmoor/onboarding/OnboardingEmber.h"
#include "Halvenmoor/onboarding/OnboardingScreens.h"
#include "Halvenmoor/onboarding/OnboardingSky.h"
#include "Halvenmoor/onboarding/OnboardingStage.h"
#include "Halvenmoor/onboarding/StepTransition.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/CentredBox.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/FixedAppearance.h"
#include "Halvenmoor/ui/ScrollingPage.h"
#include "Halvenmoor/ui/Symbols.h"

namespace halvenmoor {

namespace {

// The round button of the top bar: a symbol on a faint 34-point circle.
class RoundButton : public QAbstractButton {
  public:
    // `name`: the key of its accessible name, which follows the language.
    RoundButton(const QString& symbol, double symbolSize, const QString& name, bool mirrors, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), symbolSize_(symbolSize), mirrors_(mirrors) {
        followLookAndLanguage(this, [this, name] { setAccessibleName(onboardingText(name)); });
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::contrast, 0.06));
        painter.drawEllipse(QRectF(rect()));
        const QSizeF side(symbolSize_, symbolSize_);
        QPixmap picture = symbolPixmap(symbol_, side, color(PaletteColor::inkMuted), devicePixelRatioF());
        if (mirrors_ && isRightToLeft()) {
            picture = QPixmap::fromImage(picture.toImage().mirrored(true, false));
            picture.setDevicePixelRatio(devicePixelRatioF());
        }
        painter.drawPixmap(QRectF(rect()).center() - QPointF(symbolSize_ / 2, symbolSize_ / 2), picture);
    }

  private:
    QString symbol_;
    double symbolSize_;
    bool mirrors_;
};

// The 200 × 3 progress track with its accent fill from the leading end.
class ProgressTrack : public QWidget {
  public:
    explicit ProgressTrack(QWidget* parent) : QWidget(parent) { setFixedSize(200, 3); }
    void setFill(double width) {
        fill_ = width;
        update();
    }
    double fill() const { return fill_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::contrast, 0.08));
        painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
        painter.setBrush(color(PaletteColor::accent));
        const double x = isRightToLeft() ? width() - fill_ : 0;
        painter.drawRoundedRect(QRectF(x, 0, fill_, height()), 1.5, 1.5);
    }

  private:
    double fill_ = 3;
};

} // namespace

OnboardingView::OnboardingView(OnboardingServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)),
      model_(std::make_unique<OnboardingModel>(*services_.defaults, services_.isAdmin)) {
    setMinimumSize(900, 660);
    auto* layers = new QGridLayout(this);
    layers->setContentsMargins(0, 0, 0, 0);
    const OnboardingChrome first = OnboardingChrome::of(model_->flow());
    backdrop_ = new OnboardingEmber(first.emberX, first.emberY, first.emberStrength, this);
    sky_ = new OnboardingSky(this);
    layers->addWidget(backdrop_, 0, 0);
    layers->addWidget(sky_, 0, 0);

    auto* column = new QWidget(this);
    column_ = column;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    layers->addWidget(column, 0, 0);

    // Top bar.
    auto* top = new QWidget(column);
    top->setFixedHeight(72);
    auto* topGrid = new QGridLayout(top);
    topGrid->setContentsMargins(28, 34 - 16, 28, 0);
    track_ = new ProgressTrack(top);
    topGrid->addWidget(track_, 0, 0, Qt::AlignCenter);
    auto* row = new QHBoxLayout;
    back_ = new RoundButton(QStringLiteral("chevron.backward"), 14, QStringLiteral("Back"), true, top);
    close_ = new RoundButton(QStringLiteral("xmark"), 12, QStringLiteral("Close"), false, top);
    row->addWidget(back_);
    row->addStretch(1);
    row->addWidget(close_);
    topGrid->addLayout(row, 0, 0);
    stack->addWidget(top);
    connect(back_, &QAbstractButton::clicked, this, [this] { model_->flow().move(-1); });
    connect(close_, &QAbstractButton::clicked, this, [this] { completeOnboarding(); });

    // Content.
    auto* contentArea = new QWidget(column);
    contentArea_ = contentArea;
    content_ = new QStackedLayout(contentArea);
    scroll_ = newScrollArea(contentArea);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content_->addWidget(scroll_);
    stack->addWidget(contentArea, 1);

    // Bottom bar.
    auto* bottom = new QWidget(column);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 8, 0, 44);
    footer_ = new OnboardingButton(bottom);
    QSizePolicy keep = footer_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    footer_->setSizePolicy(keep);
    bottomLayout->addWidget(footer_, 0, Qt::AlignCenter);
    stack->addWidget(bottom);
    connect(footer_, &QAbstractButton::clicked, this, [this] { pressFooter(); });
    // Return is the window's default action wherever the focus is, none
    // included.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // A screen's own default button comes first: the try-it step's
            // open button, the done step's.
            if (QAbstractButton* own = returnButtonOf(screen_)) {
                own->click();
                return;
            }
            if (footerState_.returnKey && footerState_.enabled &&
                footerState_.action != OnboardingFooter::Action::none) {
                pressFooter();
            }
        });
    }

    connect(model_.get(), &OnboardingModel::changed, this, [this] {
        if (model_->step() != shownStep_) {
            stepChanged();
        } else {
            refresh();
        }
    });
    if (services_.onBrowsersChanged) {
        services_.onBrowsersChanged(this, [this] { refresh(); });
    }
    if (services_.onSettingsLockChanged) {
        services_.onSettingsLockChanged(this, [this] {
            if (model_->step() == OnboardingStep::childPassword) {
                showScreen(); // the form gives way to the notice once a lock is set
            }
            refresh();
        });
    }
    stepChanged();
}

OnboardingView::~OnboardingView() = default;

QAbstractButton* OnboardingView::backButton() const {
    return back_;
}

QAbstractButton* OnboardingView::closeButton() const {
    return close_;
}

bool OnboardingView::redoing() const {
    return services_.defaults->value(QLatin1String(OnboardingModel::redoKey), false).toBool();
}

bool OnboardingView::settingsLockSet() const {
    return services_.plan.settingsLock != nullptr &&
           services_.plan.settingsLock->value().lock.kind() != BlockLock::Kind::none;
}

bool OnboardingView::anyBrowserConnected() const {
    return services_.connectedBrowser && services_.connectedBrowser().has_value();
}

void OnboardingView::stepChanged() {
    // The screen on show leaves as it stands, mid-change included.
    const bool animates = isVisible() && animationsEnabled();
    const bool leavingMoves = content_->currentWidget() == scroll_;
    QPixmap leaving;
    if (animates) {
        // Without a background of its own: the backdrop shows through.
        const qreal ratio = devicePixelRatioF();
        leaving = QPixmap(contentArea_->size() * ratio);
        leaving.setDevicePixelRatio(ratio);
        leaving.fill(Qt::transparent);
        contentArea_->render(&leaving, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    delete transition_;
    shownStep_ = model_->step();
    showScreen();
    refresh();
    const bool enteringMoves = content_->currentWidget() == scroll_;
    // The demo and the shield share one stage, which stays.
    if (animates && (leavingMoves || enteringMoves)) {
        QWidget* entering = enteringMoves ? scroll_->widget() : content_->currentWidget();
        transition_ = new StepTransition(contentArea_, leaving, leavingMoves, entering, enteringMoves,
                                         model_->flow().forward());
        // A new screen's wrapped lines take a few passes to find their
        // height; the scroll bar they would flash for a moment waits until
        // the screen has come in.
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(transition_, &QObject::destroyed, scroll_,
                [scroll = scroll_] { scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); });
    }
}

void OnboardingView::showScreen() {
    const OnboardingChrome chrome = OnboardingChrome::of(model_->flow());
    if (screen_ != nullptr) {
        screen_->deleteLater();
        screen_ = nullptr;
    }
    if (chrome.showsStage) {
        showStage();
        return;
    }
    if (stage_ != nullptr) {
        // The stage lives only while the demo or the shield shows.
        content_->removeWidget(stage_);
        stage_->deleteLater();
        stage_ = nullptr;
    }
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(48, 20, 48, 20);
    pageLayout->addStretch(1);
    OnboardingScreenContext context{*model_, services_, [this] { completeOnboarding(); }};
    screen_ = onboardingScreen(context);
    if (screen_ != nullptr) {
        // Centred at its own width, and measured there.
        pageLayout->addWidget(new CentredBox(screen_));
    }
    pageLayout->addStretch(1);
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(page);
    page->setAutoFillBackground(false); // the backdrop shows through
    if (old != nullptr) {
        old->deleteLater();
    }
    content_->setCurrentWidget(scroll_);
}

void OnboardingView::showStage() {
    if (stage_ == nullptr) {
        // One stage for the demo and the shield, so the film's time carries over.
        stage_ = new OnboardingStage(services_.shield, std::nullopt, nullptr, this);
        connect(stage_, &OnboardingStage::filmEndedChanged, this,
                [this](bool ended) { model_->flow().setFilmEnded(ended); });
        connect(stage_, &OnboardingStage::lockDaysChosen, this, [this](std::optional<std::int64_t> days) {
            model_->editAnswers([days](OnboardingAnswers& answers) { answers.lockDays = days; });
        });
        content_->addWidget(stage_);
    }
    content_->setCurrentWidget(stage_);
    refreshStage();
}

void OnboardingView::refreshStage() {
    if (stage_ == nullptr) {
        return;
    }
    const OnboardingFlow& flow = model_->flow();
    OnboardingStage::Answers answers;
    answers.answers = flow.answers();
    answers.activePulls = flow.activePulls();
    for (const OnboardingPull pull : answers.activePulls) {
        if (demo(pull)) {
            answers.firstDemoPull = pull;
            break;
        }
    }
    answers.isAdmin = flow.isAdmin();
    stage_->setAnswers(answers);
    stage_->setShield(flow.step() == OnboardingStep::shield);
    // Back from the shield the flow clears the film's end: the stage plays it again.
    stage_->setFilmEnded(flow.filmEnded());
}

void OnboardingView::refresh() {
    const OnboardingChrome chrome = OnboardingChrome::of(model_->flow());
    backdrop_->setGlow({chrome.emberX, chrome.emberY, chrome.emberStrength});
    refreshStage();
    static_cast<ProgressTrack*>(track_)->setFill(chrome.progressWidth);
    track_->setVisible(!chrome.hidesProgress);
    back_->setEnabled(chrome.canGoBack);
    back_->setVisible(chrome.canGoBack);
    close_->setVisible(redoing());
    sky_->setPresent(chrome.showsSky);
    // The sky is light in either look, and so is what stands on it.
    setFixedAppearance(*column_,
                       chrome.showsSky ? std::optional(AppAppearance::Choice::light) : std::nullopt);
    footerState_ = OnboardingFooter::of(model_->flow(), settingsLockSet(), anyBrowserConnected());
    footer_->setVisible(footerState_.action != OnboardingFooter::Action::none);
    footer_->setLook(footerState_.label.isEmpty() ? QString() : onboardingText(footerState_.label),
                     footerState_.primary, footerState_.enabled);
}

void OnboardingView::pressFooter() {
    using A = OnboardingFooter::Action;
    const OnboardingFooter footer = footerState_;
    if (!footer.enabled) {
        return;
    }
    OnboardingFlow& flow = model_->flow();
    const OnboardingPlanServices& plan = services_.plan;
    switch (footer.action) {
    case A::none:
        return;
    case A::next:
        flow.next();
        return;
    case A::saveReasonAndNext:
        model_->saveReasonAndGoals();
        flow.next();
        return;
    case A::applyPlanAndNext:
        if (plan.blocks != nullptr) {
            model_->applyPlan(*plan.blocks, plan.domains);
        }
        flow.next();
        return;
    case A::lockWithPassword:
        model_->lockWithPassword(plan);
        return;
    case A::continueWithLock:
        model_->continueWithLock(plan);
        return;
    case A::lockPlanAndNext:
        if (plan.blocks != nullptr) {
            // The connection as the bar showed it.
            model_->lockPlannedBlocks(*plan.blocks, plan.domains, anyBrowserConnected(),
                                      plan.now ? plan.now() : Date::now());
        }
        flow.next();
        return;
    }
}

void OnboardingView::completeOnboarding() {
    model_->completeOnboarding();
    emit completed();
}

} // namespace halvenmoor
