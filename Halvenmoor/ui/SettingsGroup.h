#pragma once

#include <QWidget>

namespace halvenmoor {

class RowGroup;
class TextLabel;

// A titled group of rows: the title (13 points, semibold, `inkMuted`, in the
// caller's case) above a RowGroup, the whole taking the available width.
class SettingsGroup : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsGroup(const QString& title, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    // Adds a row of a title over a wrapping detail, with `action` (a
    // button) at its trailing end.
    void addActionRow(const QString& title, const QString& detail, QWidget* action);
    RowGroup* rows() const { return rows_; }
    TextLabel* title() const { return title_; }

  private:
    TextLabel* title_;
    RowGroup* rows_;
};

} // namespace halvenmoor
