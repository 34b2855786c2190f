#pragma once

#include <functional>

#include <QAbstractButton>

class QVariantAnimation;

namespace halvenmoor {

// The full-width main action of a screen or sheet: white on `accent` when
// enabled, `inkMuted` on `line` when not (and then it doesn't react). The
// change between the two eases out over 0.18 s.
class PrimaryButton : public QAbstractButton {
    Q_OBJECT

  public:
    PrimaryButton(const QString& title, bool isEnabled, std::function<void()> action,
                  QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // 1 when drawn fully enabled, 0 fully disabled; between while it changes.
    qreal enabledAmount() const { return amount_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    qreal amount_;
    QVariantAnimation* animation_;
};

} // namespace halvenmoor
