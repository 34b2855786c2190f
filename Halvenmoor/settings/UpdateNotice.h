#pragma once

#include <QString>
#include <QWidget>

namespace halvenmoor {

class SheetButton;
class TextLabel;
class Updater;

// The card in the corner of the main window that offers an update a
// scheduled check found: "Halven Moor <version> is available", what
// installing does, "Later" (the version is put off until the app starts
// again) and "Update" (a check of the user's own, in the framework's
// windows). The card is 320 points wide; its shadow lies in the widget's
// contents margins, so whoever places it lines up the card, not the shadow.
class UpdateNotice : public QWidget {
    Q_OBJECT

  public:
    static constexpr int width = 320;

    UpdateNotice(Updater& updater, const QString& version, QWidget* parent = nullptr);

    QString version() const { return version_; }
    TextLabel* title() const { return title_; }
    SheetButton* laterButton() const { return later_; }
    SheetButton* updateButton() const { return update_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString version_;
    QWidget* card_;
    TextLabel* title_;
    SheetButton* later_;
    SheetButton* update_;
};

} // namespace halvenmoor
