#pragma once

#include <QWidget>

namespace halvenmoor {

class BrowserRows;
class BrowserViewSource;
class DisplayText;

// The "Browsers" card: the title above the list of browsers in a rounded
// group.
class BrowserProtectionCard : public QWidget {
    Q_OBJECT

  public:
    explicit BrowserProtectionCard(BrowserViewSource& source, QWidget* parent = nullptr);

    DisplayText* title() const { return title_; }
    BrowserRows* rows() const { return rows_; }

  private:
    DisplayText* title_;
    BrowserRows* rows_;
};

} // namespace halvenmoor
