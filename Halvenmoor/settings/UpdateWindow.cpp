#include "Halvenmoor/settings/UpdateWindow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Logo.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

QString version(const UpdateItem& item) {
    return QString::fromStdString(item.shortVersion.empty() ? item.version : item.shortVersion);
}

// What went wrong, as a title and a sentence.
std::pair<QString, QString> problemTexts(UpdateProblem problem) {
    switch (problem) {
    case UpdateProblem::check:
        return {text("Could not check for updates"), text("Check your connection and try again later.")};
    case UpdateProblem::download:
        return {text("Could not download the update"), text("Check your connection and try again later.")};
    case UpdateProblem::notVerified:
        return {
            text("The update was refused"),
            text("The download is not the one Halven Moor signed, so nothing was installed and nothing was "
                 "changed.")};
    case UpdateProblem::notReplaceable:
        return {text("This copy can't update itself"),
                text("It isn't installed in a folder of yours. Install the new version the way you installed "
                     "this one.")};
    case UpdateProblem::install:
        return {text("The update was not installed"), text("Nothing was changed. Try again later.")};
    case UpdateProblem::start:
        return {text("The update was not installed"),
                text("The new version could not start, so the one you had was put back.")};
    }
    return {};
}

} // namespace

UpdateWindow::UpdateWindow(const QString& currentVersion, QWidget* parent)
    : QDialog(parent), currentVersion_(currentVersion) {
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(new Logo(48, false, PaletteColor::accent, this), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(6);
    title_ = new TextLabel(QString(), fonts::headline(), PaletteColor::ink, this);
    title_->setWordWrap(true);
    message_ = new TextLabel(QString(), systemFont(13), PaletteColor::inkMuted, this);
    message_->setWordWrap(true);
    words->addWidget(title_);
    words->addWidget(message_);
    top->addLayout(words, 1);
    column->addLayout(top);

    // The release notes, as plain text: nothing in them is followed or run.
    notes_ = new QPlainTextEdit(this);
    notes_->setReadOnly(true);
    notes_->setFixedHeight(140);
    notes_->setFont(systemFont(13));
    column->addWidget(notes_);

    progress_ = new ProgressLine(this);
    column->addWidget(progress_);

    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(10);
    buttons_->addStretch(1);
    column->addLayout(buttons_);
    followLookAndLanguage(this, [this] {
        QPalette palette = notes_->palette();
        palette.setColor(QPalette::Base, color(PaletteColor::raised));
        palette.setColor(QPalette::Text, color(PaletteColor::ink));
        notes_->setPalette(palette);
    });
    // The step on show is shown again in the new language, where it is.
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, [this] {
        if (state_ == State::hidden || !again_) {
            return;
        }
        const auto share = progress_->share();
        rewording_ = true;
        const auto again = again_;
        again();
        rewording_ = false;
        progress_->setShare(share);
    });
}

void UpdateWindow::showStep(State state, const QString& title, const QString& message,
                            std::optional<Button> secondary, std::optional<Button> primary,
                            std::function<void()> dismiss) {
    state_ = state;
    dismiss_ = std::move(dismiss);
    setWindowTitle(text("Software Update"));
    title_->setText(title);
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    notes_->setVisible(state == State::found || state == State::readyToInstall);
    progress_->setVisible(state == State::checking || state == State::downloading ||
                          state == State::installing);
    progress_->setShare(std::nullopt);
    delete secondary_;
    delete primary_;
    auto make = [this](const std::optional<Button>& button, bool prominent) -> SheetButton* {
        if (!button) {
            return nullptr;
        }
        auto* made = new SheetButton(button->title, prominent, true, button->action, this);
        buttons_->addWidget(made);
        made->show(); // now, so the height below counts it
        return made;
    };
    secondary_ = make(secondary, false);
    primary_ = make(primary, true);
    if (primary_ != nullptr) {
        primary_->setFocus();
    }
    // As tall as the step's wrapped texts need at the window's width.
    layout()->activate();
    resize(width(), layout()->totalHeightForWidth(width()));
    if (!rewording_) {
        activate();
    }
}

bool UpdateWindow::activate() {
    if (state_ == State::hidden) {
        return false;
    }
    show();
    raise();
    activateWindow();
    return true;
}

void UpdateWindow::showChecking(std::function<void()> cancel) {
    again_ = [this, cancel] { showChecking(cancel); };
    showStep(State::checking, text("Checking for updates…"), QString(), std::nullopt,
             Button{text("Cancel"), cancel}, cancel);
}

void UpdateWindow::showFound(const UpdateItem& item, bool downloaded,
                             std::function<void(bool install)> reply) {
    again_ = [this, item, downloaded, reply] { showFound(item, downloaded, reply); };
    auto later = [reply] { reply(false); };
    showStep(
        State::found, text("A new version of Halven Moor is available"),
        text("Halven Moor %@ is available. You have %@.", {version(item), currentVersion_}),
        Button{text("Later"), later},
        Button{downloaded ? text("Install and Relaunch") : text("Install Update"), [reply] { reply(true); }},
        later);
    notes_->setPlainText(QString::fromStdString(item.notes));
}

void UpdateWindow::showNoneFound(const std::string& currentVersion, std::function<void()> acknowledged) {
    again_ = [this, currentVersion, acknowledged] { showNoneFound(currentVersion, acknowledged); };
    showStep(State::noneFound, text("You're up to date"),
             text("Halven Moor %@ is the newest version.", {QString::fromStdString(currentVersion)}),
             std::nullopt, Button{text("OK"), acknowledged}, acknowledged);
}

void UpdateWindow::showDownloading(std::function<void()> cancel) {
    again_ = [this, cancel] { showDownloading(cancel); };
    showStep(State::downloading, text("Downloading the update…"), QString(), std::nullopt,
             Button{text("Cancel"), cancel}, cancel);
    progress_->setShare(0.0);
}

void UpdateWindow::showProgress(std::uint64_t received, std::uint64_t expected) {
    if (state_ == State::downloading && expected > 0) {
        progress_->setShare(static_cast<double>(received) / static_cast<double>(expected));
    }
}

void UpdateWindow::showReadyToInstall(const UpdateItem& item, std::function<void(bool install)> reply) {
    again_ = [this, item, reply] { showReadyToInstall(item, reply); };
    auto later = [reply] { reply(false); };
    showStep(
        State::readyToInstall, text("Ready to install"),
        text("Halven Moor %@ is downloaded and checked. Installing restarts Halven Moor.", {version(item)}),
        Button{text("Later"), later}, Button{text("Install and Relaunch"), [reply] { reply(true); }}, later);
    notes_->setPlainText(QString::fromStdString(item.notes));
}

void UpdateWindow::showInstalling() {
    again_ = [this] { showInstalling(); };
    // Under way, it can't be stopped half way: no button, and closing waits.
    showStep(State::installing, text("Installing the update…"), QString(), std::nullopt, std::nullopt, {});
}

void UpdateWindow::showProblem(UpdateProblem problem, std::function<void()> acknowledged) {
    again_ = [this, problem, acknowledged] { showProblem(problem, acknowledged); };
    const auto [title, message] = problemTexts(problem);
    showStep(State::problem, title, message, std::nullopt, Button{text("OK"), acknowledged}, acknowledged);
}

void UpdateWindow::closeWindow() {
    state_ = State::hidden;
    dismiss_ = {};
    again_ = {};
    hide();
}

void UpdateWindow::reject() {
    // Escape and the title bar's close answer as the dismissing button does.
    if (auto dismiss = dismiss_) {
        dismiss();
    }
}

ProgressLine::ProgressLine(QWidget* parent) : QWidget(parent), ticks_(new QTimer(this)) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ticks_->setInterval(30);
    connect(ticks_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % 100;
        update();
    });
    followLookAndLanguage(this, [this] { update(); });
}

void ProgressLine::setShare(std::optional<double> share) {
    if (share) {
        share = std::clamp(*share, 0.0, 1.0);
    }
    if (share != share_) {
        share_ = share;
        update();
    }
    if (isVisible() && !share_ && animationsEnabled()) {
        ticks_->start();
    } else {
        ticks_->stop();
    }
}

void ProgressLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    QColor faint = color(PaletteColor::contrast);
    faint.setAlphaF(0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faint);
    painter.drawPath(capsule(track));
    QRectF done = track;
    if (share_) {
        done.setWidth(track.width() * *share_);
    } else {
        // A third of the track, running along it.
        const double width = track.width() / 3;
        done = QRectF(track.left() + (track.width() - width) * (phase_ / 99.0), track.top(), width,
                      track.height());
    }
    if (isRightToLeft()) {
        done.moveLeft(track.left() + track.right() - done.right());
    }
    if (done.width() > 0) {
        painter.setBrush(color(PaletteColor::accent));
        painter.drawPath(capsule(done));
    }
}

void ProgressLine::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setShare(share_);
}

void ProgressLine::hideEvent(QHideEvent* event) {
    ticks_->stop();
    QWidget::hideEvent(event);
}

} // namespace halvenmoor
