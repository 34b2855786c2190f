#include "Halvenmoor/settings/SettingsView.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/DisplayText.h"
#include "Halvenmoor/ui/LockWatch.h"
#include "Halvenmoor/ui/ScrollingPage.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "HalvenmoorCore/model/LockQuestions.h"

namespace halvenmoor {

SettingsView::SettingsView(SettingsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), stack_(new QStackedLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    if (services_.followLock) {
        services_.followLock(this, [this] { refresh(); });
    }
    followLocks(this, [this] { refresh(); });
    // Built again after the language changed, once the control that changed
    // it has returned.
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this,
            [this] { QTimer::singleShot(0, this, &SettingsView::rebuild); });
    refresh();
}

void SettingsView::refresh() {
    const bool engaged = services_.locks != nullptr && services_.locks->isSettingsLockEngaged();
    if (engaged && locked_ == nullptr) {
        delete scroll_;
        locked_ = services_.lockedView ? services_.lockedView(this) : new QWidget(this);
        stack_->addWidget(locked_);
        stack_->setCurrentWidget(locked_);
    } else if (!engaged && scroll_ == nullptr) {
        delete locked_;
        buildPage();
    }
}

void SettingsView::rebuild() {
    if (scroll_ == nullptr) {
        return;
    }
    const int position = scroll_->verticalScrollBar()->value();
    delete scroll_;
    buildPage();
    // Laid out first, so the old position exists again.
    scroll_->widget()->adjustSize();
    scroll_->verticalScrollBar()->setValue(position);
}

void SettingsView::buildPage() {
    scroll_ = newScrollArea(this);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column_ = new QWidget(content);
    column_->setMaximumWidth(columnWidth);
    auto* elements = new QVBoxLayout(column_);
    elements->setContentsMargins(32, 32, 32, 32);
    elements->setSpacing(26);
    row->addWidget(column_, 1);
    // A wider window leaves its extra width on the trailing side.
    row->addStretch(0);

    auto add = [&](QWidget* element) {
        if (element != nullptr) {
            element->setParent(column_);
            elements->addWidget(element);
        }
    };
    auto make = [&](const SettingsServices::Maker& maker) {
        if (maker) {
            add(maker(column_));
        }
    };
    auto* title = new DisplayText(localized(QStringLiteral("Settings")));
    add(title);
    elements->setAlignment(title, Qt::AlignLeading);
    add(new LanguageRow);
    add(new AppearanceRow);
    auto* browsers = new SettingsGroup(localized(QStringLiteral("Browsers")));
    if (services_.browserRows) {
        browsers->addRow(services_.browserRows(browsers));
    }
    if (services_.defaults != nullptr) {
        browsers->addRow(new PrivateWindowsRow(*services_.defaults));
    }
    add(browsers);
    add(new LocationSection(services_.location));
    make(services_.settingsLock);
    make(services_.lockGuard);
    make(services_.background);
    make(services_.claude);
    make(services_.notch);
    make(services_.onboardingRedo);
    make(services_.tour);
    make(services_.updates);
    make(services_.uninstall);
    elements->addStretch(1);

    scroll_->setWidget(content);
    stack_->addWidget(scroll_);
    stack_->setCurrentWidget(scroll_);
}

} // namespace halvenmoor
