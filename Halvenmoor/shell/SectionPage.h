#pragma once

#include <QWidget>

#include "Halvenmoor/shell/AppSection.h"

namespace halvenmoor {

class DisplayText;

// The page of a section whose screen isn't placed yet: its title alone.
class SectionPage : public QWidget {
    Q_OBJECT

  public:
    explicit SectionPage(AppSection section, QWidget* parent = nullptr);

    AppSection section() const { return section_; }
    DisplayText* title() const { return title_; }

  private:
    AppSection section_;
    DisplayText* title_;
};

} // namespace halvenmoor
