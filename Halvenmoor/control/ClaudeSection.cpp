#include "Halvenmoor/control/ClaudeSection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/control/ConnectorCommand.h"

namespace halvenmoor {

CommandLabel::CommandLabel(const QString& command, QWidget* parent) : QLabel(parent), command_(command) {
    setFont(monospacedFont(11));
    // A path reads left to right in every language.
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette shades = palette();
    shades.setColor(QPalette::WindowText, color(PaletteColor::inkMuted));
    setPalette(shades);
    // Copied from the screen, it is the command itself: nothing is left out
    // or put in, and a line breaks at a space, a slash or a hyphen.
    setWordWrap(true);
    setText(command_);
}

void CommandLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        const QColor muted = color(PaletteColor::inkMuted);
        if (palette().color(QPalette::WindowText) != muted) {
            QPalette shades = palette();
            shades.setColor(QPalette::WindowText, muted);
            setPalette(shades);
        }
    }
    QLabel::changeEvent(event);
}

QString ClaudeSection::defaultExecutable() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/halvenmoor-mcp");
}

ClaudeSection::ClaudeSection(QWidget* parent) : ClaudeSection(defaultExecutable(), parent) {}

ClaudeSection::ClaudeSection(const QString& executable, QWidget* parent)
    : QWidget(parent), executable_(executable) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(QStringLiteral("Claude"), this);
    layout->addWidget(group);

    auto* row = new QWidget;
    row->setMinimumHeight(44);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        new TextLabel(localized(QStringLiteral("Connect Claude Code. It can add and lock, never remove.")),
                      systemFont(13, QFont::Medium), PaletteColor::ink));
    label_ = new CommandLabel(command());
    texts->addWidget(label_);
    line->addLayout(texts, 1);
    line->addSpacing(12);
    copy_ = new SheetButton(localized(QStringLiteral("Copy")), false, true, [this] { copy(); });
    line->addWidget(copy_, 0, Qt::AlignVCenter);
    group->addRow(row);
}

QString ClaudeSection::command() const {
    return QString::fromStdString(ConnectorCommand::registration(executable_.toStdString()));
}

void ClaudeSection::copy() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(command());
    copied_ = true;
    copy_->setText(localized(QStringLiteral("Copied")));
    copy_->updateGeometry();
}

} // namespace halvenmoor
