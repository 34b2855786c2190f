#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace halvenmoor {

class SheetButton;

// The command text of the section, whole: it wraps onto further lines
// where it is longer than the row (the connector's path is where the app is
// installed, and may be long), selectable, and always left to right.
class CommandLabel : public QLabel {
    Q_OBJECT

  public:
    explicit CommandLabel(const QString& command, QWidget* parent = nullptr);
    const QString& command() const { return command_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    QString command_;
};

// The settings section that connects Claude Code to the app: a sentence, the
// command that registers the connector beside the app, and a button that
// copies it for pasting into a terminal.
class ClaudeSection : public QWidget {
    Q_OBJECT

  public:
    // `executable`: the connector's path; by default the one beside the app.
    explicit ClaudeSection(QWidget* parent = nullptr);
    ClaudeSection(const QString& executable, QWidget* parent);

    // The registration command.
    QString command() const;
    bool copied() const { return copied_; }
    SheetButton* copyButton() const { return copy_; }
    CommandLabel* commandLabel() const { return label_; }

    // Puts the command on the clipboard; the button then reads "Copied".
    void copy();

    // The connector beside the running app's executable.
    static QString defaultExecutable();

  private:
    QString executable_;
    bool copied_ = false;
    CommandLabel* label_;
    SheetButton* copy_;
};

} // namespace halvenmoor
