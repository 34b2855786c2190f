#pragma once

#include <cstdint>

#include <QString>
#include <QWidget>

#include "Halvenmoor/ui/DrawnText.h"

class QVariantAnimation;

namespace halvenmoor {

// A big number that counts up from 0 to its value when first shown (1.4 s
// after 0.2 s; at once with reduced motion): heavy, in the accent colour,
// with the language's grouping and a suffix. Its width is the final text's,
// so nothing shifts while it counts.
class OnboardingCount : public QWidget, public DrawsText {
    Q_OBJECT

  public:
    OnboardingCount(std::int64_t value, double size, const QString& suffix = {}, QWidget* parent = nullptr);

    // The text shown for a progress of the count (0…1): the value times the
    // progress, rounded half away from zero.
    static std::int64_t rolling(std::int64_t value, double progress);
    QString text(std::int64_t number) const;
    QString shownText() const;
    void setProgress(double progress);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The final text, shrunk as far as the width asks.
    std::vector<DrawnText> drawnTexts() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QFont font() const;
    // The font shrunk down to half its size when room is short.
    QFont shownFont() const;

    std::int64_t value_;
    double size_;
    QString suffix_;
    double progress_ = 0;
    bool started_ = false;
};

} // namespace halvenmoor
