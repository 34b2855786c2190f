#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QMessageBox;

namespace halvenmoor {

class AccentSwitch;
class TextLabel;

// What a switch row asks before it turns on.
struct ToggleWarning {
    QString title;
    QString message;
    QString confirm; // empty: the looked-up "Turn on"

    bool operator==(const ToggleWarning&) const = default;
};

// A titled switch row. Turning on a row that carries a warning first asks:
// the value stays off until the warning's confirm button is chosen. Turning
// off never asks.
class ToggleRow : public QWidget {
    Q_OBJECT

  public:
    ToggleRow(const QString& title, const std::optional<QString>& detail, bool divider, bool isOn,
              const std::optional<ToggleWarning>& warnOn, QWidget* parent = nullptr);

    bool isOn() const { return isOn_; }
    // The bound value changed elsewhere; no signal.
    void setOn(bool on);
    void setDetail(const std::optional<QString>& detail);
    QString detail() const;
    void setWarning(const std::optional<ToggleWarning>& warnOn) { warnOn_ = warnOn; }

    // A request to switch, as a click or the accessibility toggle makes it.
    void request(bool on);
    bool isAsking() const { return asking_; }
    // The confirmation shown while asking, else null.
    QMessageBox* alert() const { return alert_; }
    AccentSwitch* toggle() const { return switch_; }

  signals:
    // The row wrote a new value into its binding.
    void isOnChanged(bool on);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void write(bool on);
    void ask();

    bool isOn_;
    bool divider_;
    bool asking_ = false;
    std::optional<ToggleWarning> warnOn_;
    TextLabel* detail_;
    AccentSwitch* switch_;
    QMessageBox* alert_ = nullptr;
};

} // namespace halvenmoor
