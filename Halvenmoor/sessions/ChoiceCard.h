#pragma once

#include <QAbstractButton>

namespace halvenmoor {

// One choice among several drawn as a rounded card: the accent tint and an
// accent edge while selected, the surface and a hairline otherwise. Holds
// whatever column of labels the caller gives it; the whole card is the tap
// target. A warning stripe may run along its top edge.
class ChoiceCard : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ChoiceCard(QWidget* content, bool selected, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setStripe(bool stripe);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool selected_;
    bool stripe_ = false;
};

} // namespace halvenmoor
