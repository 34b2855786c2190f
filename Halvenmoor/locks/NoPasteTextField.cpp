#include "Halvenmoor/locks/NoPasteTextField.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/PlainField.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

// The key sequences that move text through the clipboard or the undo stack.
bool isRefusedKey(const QKeyEvent* event) {
    for (const auto key : {QKeySequence::Paste, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Undo,
                           QKeySequence::Redo}) {
        if (event->matches(key)) {
            return true;
        }
    }
    return false;
}

} // namespace

NoPasteTextField::NoPasteTextField(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
    applyPlainFieldLook(this);
    setPlaceholderText(placeholder);
    // What is typed is a code, in the code font; the placeholder is words,
    // which a monospaced font would space out letter by letter (Arabic worst).
    auto showFont = [this] { setFont(text().isEmpty() ? systemFont(13) : monospacedFont(13)); };
    showFont();
    connect(this, &QLineEdit::textChanged, this, showFont);
    // A text to copy is read left to right in every language.
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAcceptDrops(false);
    setDragEnabled(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    connect(this, &QLineEdit::textEdited, this, &NoPasteTextField::edited);
}

bool NoPasteTextField::takesChange(std::string_view before, std::string_view after) {
    return characterCount(after) <= characterCount(before) + 1;
}

void NoPasteTextField::setTyped(const QString& text) {
    typed_ = text;
    if (QLineEdit::text() != text) {
        setText(text);
    }
}

void NoPasteTextField::edited(const QString& text) {
    if (!takesChange(typed_.toStdString(), text.toStdString())) {
        setText(typed_);
        return;
    }
    typed_ = text;
    emit typedChanged(typed_);
}

bool NoPasteTextField::event(QEvent* event) {
    // Claimed here so that no window shortcut acts on them either; the key
    // press that follows is dropped.
    if (event->type() == QEvent::ShortcutOverride && isRefusedKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void NoPasteTextField::keyPressEvent(QKeyEvent* event) {
    if (isRefusedKey(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NoPasteTextField::inputMethodEvent(QInputMethodEvent* event) {
    if (characterCount(event->commitString().toStdString()) <= 1) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The composition goes on; the commit of several characters is dropped.
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&composing);
    event->accept();
}

void NoPasteTextField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void NoPasteTextField::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the primary selection on X11.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void NoPasteTextField::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

void NoPasteTextField::dragEnterEvent(QDragEnterEvent* event) {
    event->ignore();
}

void NoPasteTextField::dragMoveEvent(QDragMoveEvent* event) {
    event->ignore();
}

void NoPasteTextField::dropEvent(QDropEvent* event) {
    event->ignore();
}

} // namespace halvenmoor
