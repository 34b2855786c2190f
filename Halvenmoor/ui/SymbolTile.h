#pragma once

#include <QString>
#include <QWidget>

namespace halvenmoor {

// A square tile in the accent tint with a symbol in the accent colour at its
// centre: the picture that heads a kind of lock or a locked screen.
class SymbolTile : public QWidget {
  public:
    SymbolTile(const QString& symbol, int side, qreal radius, qreal symbolPoints, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    qreal radius_;
    qreal symbolPoints_;
};

} // namespace halvenmoor
