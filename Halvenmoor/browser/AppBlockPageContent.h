#pragma once

// What the block page shows, from the app: the language snapshot, the
// onboarding reason and goals from the user defaults, the looked-up texts,
// the installed verses and quotes, and the system's font for Arabic.

#include <memory>

#include <QSettings>
#include <QString>

#include "HalvenmoorCore/web/BlockPageContent.h"

namespace halvenmoor {

class AppBlockPageContent final : public BlockPageContent {
  public:
    static constexpr const char* reasonKey = "onboardingReason";
    static constexpr const char* goalsKey = "onboardingGoals";

    // Reads the defaults stored in the file of `defaults`, through a
    // settings object of its own: the server's thread may not touch the
    // main thread's one, and Qt shares one file's values between objects
    // of a process, so what the main thread writes is read at once.
    explicit AppBlockPageContent(const QSettings& defaults);
    ~AppBlockPageContent() override;

    // Called on one thread (the server's) only.
    Inputs inputs() override;
    Texts texts(bool arabic, const std::vector<OnboardingGoal>& goals) override;
    const std::vector<Verse>& verses() override;
    const std::vector<OnboardingQuote>& quotes() override;
    // What fc-match picks for Arabic, asked once per process.
    std::string arabicFamily() override;

  private:
    QString fileName_;
    QSettings::Format format_;
    std::unique_ptr<QSettings> defaults_; // made on the thread that reads
};

} // namespace halvenmoor
