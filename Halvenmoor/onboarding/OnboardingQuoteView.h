#pragma once

#include <optional>

#include <QWidget>

#include "HalvenmoorCore/model/OnboardingQuote.h"

namespace halvenmoor {

class TextLabel;

// A quotation: the Arabic text (always, right to left), its English
// translation unless the app is in Arabic, and the source line in the
// app's language, in the accent colour; at most 680 points wide. It fades
// in over 0.9 s when first shown. A quote that isn't installed shows nothing.
class OnboardingQuoteView : public QWidget {
    Q_OBJECT

  public:
    explicit OnboardingQuoteView(const std::optional<OnboardingQuote>& quote, QWidget* parent = nullptr);

    QWidget* arabicLabel() const { return arabic_; }
    QWidget* translationLabel() const { return english_; }
    TextLabel* sourceLabel() const { return source_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* arabic_ = nullptr;
    QWidget* english_ = nullptr;
    TextLabel* source_ = nullptr;
    bool started_ = false;
};

} // namespace halvenmoor
