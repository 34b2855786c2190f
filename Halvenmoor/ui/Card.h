#pragma once

#include <QWidget>

namespace halvenmoor {

// A padded panel on `surface` with a 1-point border, radius 10. The border
// is `lineStrong` where the system asks for increased contrast, else `line`.
class Card : public QWidget {
    Q_OBJECT

  public:
    Card(qreal padding, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    void setIncreasedContrast(bool increased);
    bool increasedContrast() const { return increasedContrast_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* content_;
    bool increasedContrast_ = false;
};

} // namespace halvenmoor
