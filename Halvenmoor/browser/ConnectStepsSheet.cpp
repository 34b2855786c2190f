#include "Halvenmoor/browser/ConnectStepsSheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetHeader.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

ConnectSteps ConnectSteps::of(const Browser& browser, const NativeHostInstaller::Result& result) {
    ConnectSteps steps;
    steps.browser = browser;
    // Addresses and paths read left to right inside a right-to-left sentence.
    const QString name = QString::fromStdString(browser.name);
    const QString page = bidiIsolated(QString::fromStdString(result.extensionsPage));
    if (result.firefox) {
        const QString manifest =
            bidiIsolated(QString::fromStdString((result.extensionFolder / "manifest.json").string()));
        steps.steps << localized(QStringLiteral("In %@, open %@."), {name, page})
                    << localized(QStringLiteral("Choose Load Temporary Add-on and pick %@."), {manifest})
                    << localized(
                           QStringLiteral(
                               "Allow the add-on to run in private windows now, before you lock anything: "
                               "while something is locked, %@ is closed without it."),
                           {name});
    } else {
        const QString folder = bidiIsolated(QString::fromStdString(result.extensionFolder.string()));
        steps.steps << localized(QStringLiteral("In %@, open %@ and turn on Developer mode."), {name, page})
                    << localized(QStringLiteral("Choose Load unpacked and pick the folder %@."), {folder})
                    << localized(
                           QStringLiteral("Open the extension's details and turn on Allow in Incognito now, "
                                          "before you lock anything: while something is locked, %@ is closed "
                                          "without it."),
                           {name});
    }
    if (result.error) {
        steps.error = failureText(*result.error, name);
    }
    return steps;
}

QString ConnectSteps::failureText(const NativeHostInstaller::Result::Failure& failure,
                                  const QString& browserName) {
    using Kind = NativeHostInstaller::Result::Failure::Kind;
    using Refusal = NativeHostInstaller::Result::Failure::Refusal;
    const QString path = bidiIsolated(QString::fromStdString(failure.path.string()));
    const QString reason = QString::fromStdString(failure.reason);
    // The system's "Operation not permitted" says nothing of why, nor of
    // what would help. A copy started anew is set up as it is first seen;
    // one whose folder is put right is set up by "Try again" beside this.
    switch (failure.refusal) {
    case Refusal::notYours:
        return localized(QStringLiteral("The folder %@ belongs to another user, so Halven Moor won't write "
                                        "to it. Start %@ with a profile folder of your own."),
                         {path, browserName});
    case Refusal::othersCanWrite:
        return localized(QStringLiteral("Other users can write to the folder %@, so Halven Moor won't write "
                                        "to it. Remove their write access (for example with chmod go-w), "
                                        "then press Try again."),
                         {path});
    case Refusal::root:
        return localized(QStringLiteral("%@ uses the root folder as its profile folder, so Halven Moor won't "
                                        "write to it. Start it with a profile folder of your own."),
                         {browserName});
    case Refusal::notHeld:
        return localized(
            QStringLiteral("The profile folder %@ isn't held by the running %@, so it was left alone."),
            {path, browserName});
    case Refusal::none:
        break;
    }
    switch (failure.kind) {
    case Kind::folder:
        return localized(QStringLiteral("The folder %@ could not be created: %@."), {path, reason});
    case Kind::file:
        return localized(QStringLiteral("The file %@ could not be written: %@."), {path, reason});
    case Kind::profile:
        break;
    }
    return localized(QStringLiteral("The profile folder %@ was left alone: %@."), {path, reason});
}

ConnectStepsSheet::ConnectStepsSheet(const ConnectSteps& steps, QWidget* parent) : QDialog(parent) {
    const QString name = QString::fromStdString(steps.browser.name);
    setWindowTitle(localized(QStringLiteral("Connect %@"), {name}));
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new SheetHeader(
        localized(QStringLiteral("Browsers")), localized(QStringLiteral("Connect %@"), {name}),
        [this] { reject(); }, this));

    auto* intro = new TextLabel(localized(QStringLiteral("Add Halven Moor's extension to %@ once:"), {name}),
                                systemFont(13), PaletteColor::ink, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* list = new QVBoxLayout;
    list->setSpacing(10);
    int number = 1;
    for (const QString& step : steps.steps) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* numberLabel = new TextLabel(QString::number(number++) + QLatin1Char('.'),
                                          systemFont(13, QFont::DemiBold), PaletteColor::inkMuted, this);
        row->addWidget(numberLabel, 0, Qt::AlignTop);
        auto* text = new TextLabel(step, systemFont(13), PaletteColor::ink, this);
        text->setWordWrap(true);
        // The steps name folders and pages the user types or picks.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(text, 1);
        stepLabels_ << text;
        list->addLayout(row);
    }
    column->addLayout(list);

    if (steps.error) {
        error_ = new TextLabel(*steps.error, systemFont(12), PaletteColor::danger, this);
        error_->setWordWrap(true);
        error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(error_);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    done_ = new SheetButton(
        localized(QStringLiteral("Done")), true, true, [this] { accept(); }, this);
    buttons->addWidget(done_);
    column->addLayout(buttons);
    followLookAndLanguage(this, [this] { update(); });
}

void ConnectStepsSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color(PaletteColor::canvas));
}

std::function<void(const Browser&, std::function<void()> done)>
ConnectStepsSheet::connectAction(NativeHostInstaller installer) {
    return [installer = std::move(installer)](const Browser& browser, std::function<void()> done) {
        const auto result = installer.connect(browser.id);
        if (!result) {
            done();
            return;
        }
        auto* sheet = new ConnectStepsSheet(ConnectSteps::of(browser, *result), QApplication::activeWindow());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setLayoutDirection(QApplication::layoutDirection());
        QObject::connect(sheet, &QDialog::finished, sheet, [done = std::move(done)] { done(); });
        sheet->open();
    };
}

} // namespace halvenmoor
