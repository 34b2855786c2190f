#pragma once

#include <QWidget>

class QVBoxLayout;

#include "Halvenmoor/shell/AppSection.h"

namespace halvenmoor {

class DisplayText;

// The page of a section whose screen isn't placed yet: its title, and below
// it the views of other parts that the section's screen will hold.
class SectionPage : public QWidget {
    Q_OBJECT

  public:
    explicit SectionPage(AppSection section, QWidget* parent = nullptr);

    AppSection section() const { return section_; }
    // Places a view below the title and what was placed before (the page takes it).
    void addContent(QWidget* content);
    DisplayText* title() const { return title_; }

  private:
    AppSection section_;
    QVBoxLayout* column_;
    DisplayText* title_;
};

} // namespace halvenmoor
