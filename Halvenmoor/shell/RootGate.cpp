#include "Halvenmoor/shell/RootGate.h"

#include <QStackedLayout>

#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/text/AppLanguage.h"

namespace halvenmoor {

RootGate::RootGate(AppEnvironment& env, QSettings& defaults, Factory root, Factory onboarding,
                   QWidget* parent)
    : QWidget(parent), env_(env), defaults_(defaults), makeRoot_(std::move(root)),
      makeOnboarding_(std::move(onboarding)), stack_(new QStackedLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    // Only changes count, not the language the app starts with.
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, [this] { languageChanged(); });
    refresh();
}

QWidget* RootGate::current() const {
    return stack_->currentWidget();
}

void RootGate::refresh() {
    complete_ = defaults_.value(QLatin1String(completeKey), false).toBool();
    const bool showOnboarding = !complete_ && makeOnboarding_;
    QWidget*& page = showOnboarding ? onboarding_ : root_;
    if (page == nullptr) {
        page = showOnboarding ? makeOnboarding_(this) : makeRoot_(this);
        stack_->addWidget(page);
    }
    stack_->setCurrentWidget(page);
    setMinimumSize(page->minimumSizeHint().expandedTo(page->minimumSize()));
    if (!showOnboarding && onboarding_ != nullptr) {
        // A finished flow is gone: shown again (a redo), it starts anew.
        stack_->removeWidget(onboarding_);
        onboarding_->deleteLater();
        onboarding_ = nullptr;
    }
}

void RootGate::languageChanged() {
    refresh();
    if (!complete_) {
        // During onboarding, blocks that still carry the name the app gave
        // them follow the language.
        env_.blocks().renameGivenBlocks();
    }
}

} // namespace halvenmoor
