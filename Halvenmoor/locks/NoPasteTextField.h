#pragma once

#include <string_view>

#include <QLineEdit>
#include <QString>

namespace halvenmoor {

// A one-line field that takes typing only, key by key, for texts the user
// must copy by hand: nothing can be pasted into it by any route (shortcuts,
// drops, the X11 primary selection, an input method committing more than one
// character at once), nothing copied or cut out of it, and nothing undone.
// Any single change that adds more than one character is put back, whatever
// its source. Its text is left to right in a monospaced font whatever the
// app's language; its placeholder is in the font of the words around it.
class NoPasteTextField : public QLineEdit {
    Q_OBJECT

  public:
    explicit NoPasteTextField(const QString& placeholder = QString(), QWidget* parent = nullptr);

    // What was typed and taken.
    const QString& typed() const { return typed_; }
    // Sets the field from outside (the sheets empty it this way).
    void setTyped(const QString& text);

    // Whether an edit from `before` to `after` is taken: it adds at most one
    // character (grapheme cluster) to the count.
    static bool takesChange(std::string_view before, std::string_view after);

  signals:
    // Each change that was taken, with the new text.
    void typedChanged(const QString& text);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void edited(const QString& text);

    QString typed_;
};

} // namespace halvenmoor
