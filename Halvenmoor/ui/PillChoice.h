#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

namespace halvenmoor {

// One pill of a PillChoice: a capsule 28 points high, white on `accent` when
// selected, `inkMuted` on the hairline fill at 0.06 when not.
class Pill : public QAbstractButton {
    Q_OBJECT

  public:
    Pill(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A one-of-several choice shown as a row of pills, 6 points apart. Tapping a
// pill selects its value (also the selected one); a pill can't clear the
// selection, and a selection that matches no option selects no pill.
class PillChoice : public QWidget {
    Q_OBJECT

  public:
    using Option = std::pair<QString, QVariant>;

    PillChoice(std::vector<Option> options, std::optional<QVariant> selection, QWidget* parent = nullptr);

    std::optional<QVariant> selection() const { return selection_; }
    // The bound value changed elsewhere; no signal.
    void setSelection(const std::optional<QVariant>& selection);
    // Renames the pills, in the order of the options (a change of language).
    void setTitles(const QStringList& titles);

    const std::vector<Option>& options() const { return options_; }
    Pill* pill(std::size_t index) const { return pills_.at(index); }

  signals:
    // A tap selected another value.
    void selectionChanged(const QVariant& value);

  private:
    void showSelection();

    std::vector<Option> options_;
    std::vector<Pill*> pills_;
    std::optional<QVariant> selection_;
};

} // namespace halvenmoor
