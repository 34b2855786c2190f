#pragma once

// Shared pieces of the app's tests: the app's language and appearance set
// for one test and put back afterwards, and a settings store of its own.

#include <memory>

#include <QSettings>
#include <QTemporaryDir>

#include "Halvenmoor/look/AppAppearance.h"
#include "Halvenmoor/text/AppLanguage.h"

namespace halvenmoor::testing {

class LanguageScope {
  public:
    explicit LanguageScope(AppLanguage::Choice choice) {
        AppLanguage::shared().setCurrent(choice);
        applyLayoutDirection(choice);
    }
    ~LanguageScope() {
        AppLanguage::shared().setCurrent(AppLanguage::Choice::english);
        applyLayoutDirection(AppLanguage::Choice::english);
    }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

class AppearanceScope {
  public:
    explicit AppearanceScope(AppAppearance::Choice choice) { AppAppearance::shared().setCurrent(choice); }
    ~AppearanceScope() { AppAppearance::shared().setCurrent(AppAppearance::Choice::dark); }
    AppearanceScope(const AppearanceScope&) = delete;
    AppearanceScope& operator=(const AppearanceScope&) = delete;
};

// A settings file of its own in a temporary folder.
class ScratchDefaults {
  public:
    ScratchDefaults()
        : settings_(std::make_unique<QSettings>(folder_.filePath(QStringLiteral("defaults.ini")),
                                                QSettings::IniFormat)) {}
    QSettings& operator*() { return *settings_; }
    QSettings* operator->() { return settings_.get(); }

  private:
    QTemporaryDir folder_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace halvenmoor::testing
