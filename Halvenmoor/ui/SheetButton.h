#pragma once

#include <functional>

#include <QAbstractButton>

namespace halvenmoor {

// A compact button of a sheet; `prominent` marks the affirmative one.
// Disabled, it shows faint text on the hairline fill, whatever its role.
class SheetButton : public QAbstractButton {
    Q_OBJECT

  public:
    SheetButton(const QString& title, bool prominent, bool isEnabled, std::function<void()> action,
                QWidget* parent = nullptr);

    // Its text and accessible name, as a change of language sets them again.
    void setTitle(const QString& title);
    bool isProminent() const { return prominent_; }
    // A button whose role follows a value (its title and prominence).
    void setProminent(bool prominent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool prominent_;
};

} // namespace halvenmoor
