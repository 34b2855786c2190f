#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

class QAbstractButton;
class QSettings;
class QLabel;

namespace halvenmoor {

// The settings section with the lock guard's two switches, stored in the user
// defaults. While something is locked, a switch that is off turns on only
// after its warning is confirmed, and a switch that is on can't be turned off.
class LockGuardSection : public QWidget {
    Q_OBJECT
  public:
    // The question asked before a switch turns on while something is locked.
    struct Warning {
        QString title;
        QString message;
        QString confirm; // the confirming button
    };

    // One row: a title, an optional detail, and a switch bound to a stored flag.
    class Row : public QWidget {
      public:
        Row(const QString& title, const char* key, std::optional<Warning> warnOn, bool divider,
            QWidget* parent);

        const char* key() const { return key_; }
        const std::optional<Warning>& warning() const { return warnOn_; }
        QAbstractButton* toggle() const { return toggle_; }
        QLabel* titleLabel() const { return title_; }
        QLabel* detailLabel() const { return detail_; }
        // The detail shown under the title; none hides it.
        void setDetail(const std::optional<QString>& detail);

      private:
        const char* key_;
        std::optional<Warning> warnOn_;
        QLabel* title_;
        QLabel* detail_;
        QAbstractButton* toggle_;
    };

    // `somethingLocked` answers whether a block is locked or the settings
    // lock is engaged; it is asked afresh whenever the section is shown,
    // refreshed or a switch is used. The switches are stored in `defaults`,
    // which must outlive the section.
    LockGuardSection(std::function<bool()> somethingLocked, QSettings& defaults, QWidget* parent = nullptr);

    // Asks the warning; true when it was confirmed. A modal message box by default.
    std::function<bool(const Warning&)> confirm;

    Row* settingsRow() const { return settings_; }
    Row* activityRow() const { return activity_; }

    // Shows the stored switches and what they allow now.
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void toggled(Row* row, bool wantsOn);
    bool confirmWith(const Warning& warning);

    bool stored(const Row* row) const;

    std::function<bool()> somethingLocked_;
    QSettings& defaults_;
    Row* settings_;
    Row* activity_;
};

} // namespace halvenmoor
