#include "Halvenmoor/shell/RootView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/shell/SectionPage.h"
#include "Halvenmoor/shell/SettingsOpenFoot.h"
#include "Halvenmoor/shell/SidebarRow.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Logo.h"

namespace halvenmoor {

namespace {

// A widget filled with one palette colour.
class Fill : public QWidget {
  public:
    Fill(PaletteColor fill, QWidget* parent) : QWidget(parent), fill_(fill) {
        followLookAndLanguage(this, [this] { update(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), color(fill_));
    }

  private:
    PaletteColor fill_;
};

// The product's name in capitals on two lines, never looked up: 22 points,
// heavy, lines 2 points tighter than the font's.
class Wordmark : public QWidget {
  public:
    explicit Wordmark(QWidget* parent) : QWidget(parent), font_(systemFont(22, QFont::ExtraBold)) {
        setAccessibleName(QStringLiteral("HALVEN MOOR"));
        followLookAndLanguage(this, [this] { update(); });
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font_);
        const int width = std::max(metrics.horizontalAdvance(lines[0]), metrics.horizontalAdvance(lines[1]));
        return QSize(width + 1, 2 * metrics.height() - 2);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(color(PaletteColor::ink));
        painter.setFont(font_);
        const QFontMetrics metrics(font_);
        const Qt::Alignment side = Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
        painter.drawText(QRect(0, 0, width(), metrics.height()), side | Qt::AlignVCenter, lines[0]);
        painter.drawText(QRect(0, metrics.height() - 2, width(), metrics.height()), side | Qt::AlignVCenter,
                         lines[1]);
    }

  private:
    const QStringList lines{QStringLiteral("HALVEN"), QStringLiteral("MOOR")};
    QFont font_;
};

// Fades a widget in, or out and then deletes it; at once when views don't animate.
void fade(QWidget* widget, bool in, int milliseconds, QEasingCurve::Type curve) {
    if (!animationsEnabled()) {
        if (in) {
            widget->raise();
            widget->show();
        } else {
            widget->deleteLater();
        }
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(curve);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget, in] {
        if (in) {
            widget->setGraphicsEffect(nullptr);
        } else {
            widget->deleteLater();
        }
    });
    if (in) {
        widget->raise();
        widget->show();
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

RootView::RootView(QSettings& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults), navigation_(RootNavigation::initialSection(defaults)) {
    setMinimumSize(900, 600);
    setAutoFillBackground(false);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    content_ = new Fill(PaletteColor::canvas, this);
    whole->addWidget(content_);

    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new Fill(PaletteColor::sidebar, content_);
    sidebar_->setFixedWidth(sidebarWidth);
    auto* sidebarColumn = new QVBoxLayout(sidebar_);
    sidebarColumn->setContentsMargins(8, 0, 8, 8);
    sidebarColumn->setSpacing(4);
    buildSidebar(sidebarColumn);
    row->addWidget(sidebar_);

    auto* divider = new Fill(PaletteColor::line, content_);
    divider->setFixedWidth(1);
    row->addWidget(divider);

    auto* detail = new Fill(PaletteColor::canvas, content_);
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    bannerHolder_ = new QWidget(detail);
    bannerLayout_ = new QVBoxLayout(bannerHolder_);
    bannerLayout_->setContentsMargins(32, 16, 32, 0);
    bannerHolder_->hide();
    detailColumn->addWidget(bannerHolder_);
    stack_ = new QStackedWidget(detail);
    for (const AppSection section : allAppSections) {
        auto* page = new SectionPage(section, stack_);
        screens_[static_cast<std::size_t>(section)] = page;
        stack_->addWidget(page);
    }
    detailColumn->addWidget(stack_, 1);
    row->addWidget(detail, 1);

    connect(&navigation_, &RootNavigation::selectionChanged, this, &RootView::showSelection);
    connect(&navigation_, &RootNavigation::tourStepChanged, this, &RootView::followTour);
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, &RootView::retitle);
    showSelection(navigation_.selection());
}

void RootView::buildSidebar(QVBoxLayout* column) {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 40, 12, 24);
    header->setSpacing(12);
    header->addWidget(new Wordmark(sidebar_), 0, Qt::AlignVCenter);
    header->addWidget(new Logo(38, false, PaletteColor::ink, sidebar_), 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);

    for (const AppSection section : allAppSections) {
        const auto index = static_cast<std::size_t>(section);
        auto* rowButton = new SidebarRow(appSectionTitle(section), appSectionSymbol(section),
                                         section == navigation_.selection(), sidebar_);
        rows_[index] = rowButton;
        column->addWidget(rowButton);
        connect(rowButton, &QAbstractButton::clicked, this, [this, section] { navigation_.select(section); });
        // Ctrl and the row's number select the row.
        auto* shortcut =
            new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + int(index))), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, section] { navigation_.select(section); });
        shortcuts_[index] = shortcut;
    }
    column->addStretch(1);

    foot_ = new SettingsOpenFoot(sidebar_);
    column->addWidget(foot_);
    connect(foot_, &SettingsOpenFoot::lockNowRequested, this, &RootView::lockNowRequested);
}

void RootView::showSelection(AppSection section) {
    for (const AppSection each : allAppSections) {
        rows_[static_cast<std::size_t>(each)]->setSelected(each == section);
    }
    stack_->setCurrentWidget(screens_[static_cast<std::size_t>(section)]);
}

void RootView::retitle() {
    for (const AppSection section : allAppSections) {
        rows_[static_cast<std::size_t>(section)]->setTitle(appSectionTitle(section));
    }
}

void RootView::setSectionScreen(AppSection section, QWidget* screen) {
    const auto index = static_cast<std::size_t>(section);
    QWidget* old = screens_[index];
    QWidget* replacement = screen != nullptr ? screen : new SectionPage(section, stack_);
    if (replacement == old) {
        return;
    }
    const bool current = stack_->currentWidget() == old;
    stack_->insertWidget(stack_->indexOf(old), replacement);
    screens_[index] = replacement;
    if (current) {
        stack_->setCurrentWidget(replacement);
    }
    stack_->removeWidget(old);
    old->deleteLater();
}

QWidget* RootView::sectionScreen(AppSection section) const {
    return screens_[static_cast<std::size_t>(section)];
}

QWidget* RootView::currentScreen() const {
    return stack_->currentWidget();
}

SidebarRow* RootView::sidebarRow(AppSection section) const {
    return rows_[static_cast<std::size_t>(section)];
}

void RootView::setClosingBanner(QWidget* banner) {
    if (banner_ != nullptr && banner_ != banner) {
        banner_->deleteLater();
    }
    banner_ = banner;
    if (banner != nullptr) {
        bannerLayout_->addWidget(banner);
    }
    bannerHolder_->setVisible(closing_ && banner_ != nullptr);
}

void RootView::setBrowsersClosing(bool closing) {
    closing_ = closing;
    bannerHolder_->setVisible(closing_ && banner_ != nullptr);
}

void RootView::setUpdateNotice(QWidget* notice) {
    if (notice_ != nullptr && notice_ != notice) {
        slideNotice(notice_, false);
    }
    notice_ = notice;
    if (notice_ == nullptr) {
        return;
    }
    notice_->setParent(this);
    notice_->hide();
    placeOverlays();
    if (!navigation_.tourStep()) {
        slideNotice(notice_, true);
    }
}

QRect RootView::noticeGeometry() const {
    // 24 points in from the bottom and trailing edges; its margins (the
    // card's shadow) lie beyond them.
    const QMargins margins = notice_->contentsMargins();
    const QSize size = notice_->sizeHint().boundedTo(
        QSize(width() - 48, height() - 48) +
        QSize(margins.left() + margins.right(), margins.top() + margins.bottom()));
    const int x = isRightToLeft() ? 24 - margins.left() : width() - 24 - size.width() + margins.right();
    return QRect(x, height() - 24 - size.height() + margins.bottom(), size.width(), size.height());
}

void RootView::slideNotice(QWidget* notice, bool in) {
    // It comes in from the trailing edge while fading in, and leaves the same way.
    fade(notice, in, 250, QEasingCurve::OutQuad);
    if (!animationsEnabled()) {
        return;
    }
    const QRect place = notice == notice_ ? noticeGeometry() : notice->geometry();
    const QPoint outside(isRightToLeft() ? -place.width() : width(), place.y());
    auto* slide = new QPropertyAnimation(notice, "pos", notice);
    slide->setDuration(250);
    slide->setEasingCurve(QEasingCurve::OutQuad);
    slide->setStartValue(in ? outside : place.topLeft());
    slide->setEndValue(in ? place.topLeft() : outside);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void RootView::setTourStep(std::optional<TourStep> step) {
    navigation_.setTourStep(step);
}

void RootView::followTour() {
    const std::optional<TourStep> step = navigation_.tourStep();
    // While a step shows, the window under the overlay takes no input and
    // is left out of accessibility; the overlays stay live.
    content_->setEnabled(!step);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, step.has_value());
    for (QShortcut* shortcut : shortcuts_) {
        shortcut->setEnabled(!step);
    }
    if (notice_ != nullptr) {
        if (step) {
            notice_->hide();
        } else {
            slideNotice(notice_, true);
        }
    }
    // One overlay for the whole tour: it follows the steps itself.
    if (!step && overlay_ != nullptr) {
        fade(overlay_, false, 250, QEasingCurve::InOutQuad);
        overlay_ = nullptr;
    }
    if (step && overlay_ == nullptr && overlayFactory_) {
        overlay_ = overlayFactory_(*step, sidebarWidthWithDivider, this);
        if (overlay_ != nullptr) {
            overlay_->setParent(this);
            overlay_->setGeometry(rect());
            overlay_->raise();
            fade(overlay_, true, 250, QEasingCurve::InOutQuad);
        }
    }
}

void RootView::setTourHooks(TourHooks hooks) {
    delete tourStart_;
    tourStart_ = new TourStartTask(std::move(hooks), defaults_, this);
    if (isVisible()) {
        tourStart_->start();
    }
}

void RootView::setSettingsOpen(bool lockIsSet, std::optional<Date> openUntil, Date now) {
    foot_->setState(lockIsSet, openUntil, now);
}

bool RootView::shortcutsEnabled() const {
    return shortcuts_[0]->isEnabled();
}

void RootView::placeOverlays() {
    if (notice_ != nullptr) {
        notice_->setGeometry(noticeGeometry());
    }
    if (overlay_ != nullptr) {
        overlay_->setGeometry(rect());
    }
}

bool RootView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The notice stands on the trailing side, as tall as its words: a new
    // language moves it and may change its height.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::LayoutRequest) {
        placeOverlays();
    }
    return handled;
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    navigation_.appeared();
    if (tourStart_ != nullptr) {
        tourStart_->start();
    }
}

void RootView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (tourStart_ != nullptr) {
        tourStart_->cancel();
    }
}

} // namespace halvenmoor
