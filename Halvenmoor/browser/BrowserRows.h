#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "Halvenmoor/browser/BrowserRowsContent.h"

class QHBoxLayout;
class QVBoxLayout;

namespace halvenmoor {

class BrowserViewSource;
class NameLabel;
class SheetButton;
class TextLabel;

// One browser in the list: a status dot, its name, and either its state
// ("Connected", "Not running") or the button that connects it, with the
// hint of its last failed connect below.
class BrowserRow : public QWidget {
    Q_OBJECT

  public:
    BrowserRow(const BrowserRowContent& content, BrowserViewSource& source, QWidget* parent = nullptr);

    void setContent(const BrowserRowContent& content);
    const BrowserRowContent& content() const { return content_; }

    // Parts, for tests.
    TextLabel* statusLabel() const { return status_; }
    SheetButton* button() const { return button_; }
    TextLabel* noteLabel() const { return note_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Beside the name when both fit on its line, else under the note.
    void placeButton();

    BrowserRowContent content_;
    QPointer<BrowserViewSource> source_;
    QWidget* dot_;
    NameLabel* name_;
    TextLabel* status_;
    SheetButton* button_;
    QWidget* noteBox_;
    TextLabel* note_;
    QHBoxLayout* line_;
    QWidget* below_;
};

// A note of the list: small muted text across the full width, with a line
// over its top when it follows something.
class BrowserNote : public QWidget {
    Q_OBJECT

  public:
    BrowserNote(bool divider, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool divider_;
    TextLabel* label_;
};

// The list of browsers with their state and a Connect or Fix button, plus
// the notes when no supported browser exists, some can't be blocked, or a
// running browser that isn't listed can't be read. Made
// to sit in a RowGroup; redraws whenever the source changes.
class BrowserRows : public QWidget {
    Q_OBJECT

  public:
    explicit BrowserRows(BrowserViewSource& source, QWidget* parent = nullptr);

    const BrowserRowsContent& content() const { return content_; }
    // Parts, for tests.
    const std::vector<BrowserRow*>& rows() const { return rows_; }
    BrowserNote* noneFoundNote() const { return noneFound_; }
    BrowserNote* unsupportedNote() const { return unsupported_; }
    const std::vector<BrowserNote*>& limitNotes() const { return limitNotes_; }

  private:
    void refresh();

    QPointer<BrowserViewSource> source_;
    BrowserRowsContent content_;
    QVBoxLayout* column_;
    std::vector<BrowserRow*> rows_;
    BrowserNote* noneFound_;
    BrowserNote* unsupported_;
    std::vector<BrowserNote*> limitNotes_;
};

} // namespace halvenmoor
