#pragma once

// Qt's headers first: moc can't read the standard library's <compare>
// before them.
#include <optional>

#include <QWidget>

#include "HalvenmoorCore/support/Date.h"

class QAbstractButton;

namespace halvenmoor {

class TextLabel;

// The sidebar's footer while the settings lock stands open: "Unlocked until"
// the end of the open window, and "Lock now". It shows only while a settings
// lock is set, an open window is set, and that window ends after the session
// monitor's last poll.
class SettingsOpenFoot : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsOpenFoot(QWidget* parent = nullptr);

    // `lockIsSet`: the settings lock's lock is not `none`; `openUntil`: the
    // end of its open window; `now`: the session monitor's last poll.
    void setState(bool lockIsSet, std::optional<Date> openUntil, Date now);
    static bool shows(bool lockIsSet, std::optional<Date> openUntil, Date now);

    QString text() const;
    QAbstractButton* lockNowButton() const { return lockNow_; }

  signals:
    // "Lock now": the settings lock's open window ends now (nothing is saved).
    void lockNowRequested();

  private:
    void refresh();

    bool lockIsSet_ = false;
    std::optional<Date> openUntil_;
    Date now_;
    QWidget* icon_;
    TextLabel* label_;
    QAbstractButton* lockNow_;
};

} // namespace halvenmoor
