#pragma once

#include <QAbstractButton>

namespace halvenmoor {

// One row of the sidebar: the section's symbol in a 22-point frame, then its
// title; 15 points, medium, `ink` when selected and `inkMuted` otherwise.
// The selected row sits on `raised` (radius 6) with a 2-point `accent` bar
// along its leading edge. The whole row takes clicks.
class SidebarRow : public QAbstractButton {
    Q_OBJECT

  public:
    SidebarRow(const QString& title, const QString& systemImage, bool isSelected, QWidget* parent = nullptr);

    QString title() const { return text(); }
    QString systemImage() const { return systemImage_; }
    bool isSelected() const { return isChecked(); }
    void setTitle(const QString& title);
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // The selection decides the state, never the click itself.
    void nextCheckState() override {}

  private:
    QString systemImage_;
};

} // namespace halvenmoor
