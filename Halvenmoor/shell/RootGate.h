#pragma once

#include <functional>

#include <QSettings>
#include <QWidget>

class QStackedLayout;

namespace halvenmoor {

class AppEnvironment;

// The main window's content: the onboarding flow until onboarding is
// complete ("onboardingComplete" in the user defaults), the root view after.
class RootGate : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* completeKey = "onboardingComplete";

    using Factory = std::function<QWidget*(QWidget* parent)>;

    // `onboarding` makes the onboarding flow; while the app has none, the
    // root view is shown from the start.
    RootGate(AppEnvironment& env, QSettings& defaults, Factory root, Factory onboarding = {},
             QWidget* parent = nullptr);

    bool complete() const { return complete_; }
    QWidget* current() const;

  public slots:
    // Reads "onboardingComplete" again and shows what it calls for; the
    // onboarding flow is made anew each time it is shown again.
    void refresh();

  private:
    void languageChanged();

    AppEnvironment& env_;
    QSettings& defaults_;
    Factory makeRoot_;
    Factory makeOnboarding_;
    QStackedLayout* stack_;
    QWidget* root_ = nullptr;
    QWidget* onboarding_ = nullptr;
    bool complete_ = false;
};

} // namespace halvenmoor
