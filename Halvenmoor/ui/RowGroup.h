#pragma once

#include <QWidget>

class QVBoxLayout;

namespace halvenmoor {

// A rounded panel (radius 12, the hairline fill at 0.035 with a border at
// 0.07) stacking rows with no space between them.
class RowGroup : public QWidget {
    Q_OBJECT

  public:
    explicit RowGroup(QWidget* parent = nullptr);

    void addRow(QWidget* row);
    int rowCount() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* rows_;
};

} // namespace halvenmoor
