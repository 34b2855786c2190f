#pragma once

#include <functional>

#include <QAbstractButton>
#include <QWidget>

namespace halvenmoor {

class NameLabel;

// The round close button of a sheet header: "xmark" in a 26-point circle.
class SheetCloseButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit SheetCloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(26, 26); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The top line of a sheet: an eyebrow above a one-line title, and a close
// button that is also the sheet's cancel action (Escape).
class SheetHeader : public QWidget {
    Q_OBJECT

  public:
    SheetHeader(const QString& eyebrow, const QString& title, std::function<void()> onClose,
                QWidget* parent = nullptr);

    SheetCloseButton* closeButton() const { return close_; }
    QString title() const { return title_; }

  private:
    QString title_;
    NameLabel* titleLabel_;
    SheetCloseButton* close_;
};

} // namespace halvenmoor
