#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "Halvenmoor/browser/ClosingBannerContent.h"

class QGridLayout;

namespace halvenmoor {

class BrowserViewSource;
class SheetButton;
class TextLabel;

// The warning strip shown while a browser is about to be closed: the one
// closing soonest, its countdown, what the user can do, and a Connect
// button when connecting it would stop the countdown. Hidden, taking no
// space, while no browser is about to be closed. It runs no timer: the
// countdown moves as the source announces fewer seconds.
class ClosingBanner : public QWidget {
    Q_OBJECT

  public:
    explicit ClosingBanner(BrowserViewSource& source, QWidget* parent = nullptr);

    const std::optional<ClosingBannerContent>& content() const { return content_; }
    // Parts, for tests.
    TextLabel* headline() const { return headline_; }
    TextLabel* detail() const { return detail_; }
    SheetButton* button() const { return button_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refresh();
    // Beside the headline when both fit on one line, else under the detail.
    void placeButton();

    QPointer<BrowserViewSource> source_;
    std::optional<ClosingBannerContent> content_;
    QWidget* symbol_;
    TextLabel* headline_;
    TextLabel* detail_;
    SheetButton* button_;
    QGridLayout* grid_ = nullptr;
    bool buttonBeside_ = true;
};

} // namespace halvenmoor
