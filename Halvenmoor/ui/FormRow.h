#pragma once

#include <QWidget>

namespace halvenmoor {

class TextLabel;

// A label on the leading side and any control on the trailing side; at
// least 44 points high, with a row divider over its top when asked.
class FormRow : public QWidget {
    Q_OBJECT

  public:
    FormRow(const QString& label, bool divider, QWidget* trailing, QWidget* parent = nullptr);

    TextLabel* label() const { return label_; }
    QWidget* trailing() const { return trailing_; }
    bool hasDivider() const { return divider_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TextLabel* label_;
    QWidget* trailing_;
    bool divider_;
};

} // namespace halvenmoor
