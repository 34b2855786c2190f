#pragma once

#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QIcon>

#include "Halvenmoor/ui/DrawnText.h"

class QMenu;

namespace halvenmoor {

// A field-looking button that opens a menu of entries; the caller shows the
// current choice as its title. With an icon it keeps a 22 × 22 point frame
// before the title (empty when the icon has no image); then the title, and a
// "chevron.up.chevron.down" at the trailing end. A title too long for the
// field (a block's name) ends in an ellipsis, and shows whole on hover.
class MenuField : public QAbstractButton, public DrawsText {
    Q_OBJECT

  public:
    MenuField(const QString& title, std::optional<QIcon> icon, QMenu* items, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return text(); }
    void setIcon(std::optional<QIcon> icon);
    bool hasIcon() const { return icon_.has_value(); }
    QMenu* items() const { return items_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The title as shown, where it is shown.
    std::vector<DrawnText> drawnTexts() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void openMenu();
    // Where the title goes, laid out from the leading edge.
    QRectF titleRoom() const;
    QString shownTitle() const;

    std::optional<QIcon> icon_;
    QMenu* items_;
};

} // namespace halvenmoor
