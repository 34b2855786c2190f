#pragma once

#include <QWidget>

namespace halvenmoor {

class FormRow;
class Updater;

// The "About" group of the settings: "Version" and the running copy's version.
class UpdatesSection : public QWidget {
    Q_OBJECT

  public:
    explicit UpdatesSection(const Updater& updater, QWidget* parent = nullptr);
    FormRow* row() const { return row_; }

  private:
    FormRow* row_;
};

} // namespace halvenmoor
