#pragma once

#include <functional>

#include <QDialog>
#include <QPointer>

#include "Halvenmoor/ui/SheetButton.h"
#include "platform/update/UpdateController.h"

class QHBoxLayout;
class QPlainTextEdit;

namespace halvenmoor {

class ProgressLine;
class TextLabel;

// The update framework's own window: one window that shows each step of an
// update session in turn (looking for updates, an update found with its
// notes, none found, the download with its progress, ready to install,
// installing, and what went wrong). Closing it answers as its dismissing
// button would ("Cancel", "Later" or "OK"); while installing it stays.
class UpdateWindow : public QDialog, public UpdateUserDriver {
    Q_OBJECT

  public:
    enum class State { hidden, checking, found, noneFound, downloading, readyToInstall, installing, problem };

    // `currentVersion`: the running copy's, as "About" shows it.
    explicit UpdateWindow(const QString& currentVersion, QWidget* parent = nullptr);

    State state() const { return state_; }
    TextLabel* title() const { return title_; }
    TextLabel* message() const { return message_; }
    QPlainTextEdit* notes() const { return notes_; }
    ProgressLine* progress() const { return progress_; }
    // The prominent button of the step, and the other one; null when the
    // step has none.
    SheetButton* primaryButton() const { return primary_; }
    SheetButton* secondaryButton() const { return secondary_; }

    void showChecking(std::function<void()> cancel) override;
    void showFound(const UpdateItem& item, bool downloaded, std::function<void(bool install)> reply) override;
    void showNoneFound(const std::string& currentVersion, std::function<void()> acknowledged) override;
    void showDownloading(std::function<void()> cancel) override;
    void showProgress(std::uint64_t received, std::uint64_t expected) override;
    void showReadyToInstall(const UpdateItem& item, std::function<void(bool install)> reply) override;
    void showInstalling() override;
    void showProblem(UpdateProblem problem, std::function<void()> acknowledged) override;
    bool activate() override;
    void closeWindow() override;

    void reject() override;

  private:
    struct Button {
        QString title;
        std::function<void()> action;
    };
    // Shows a step: its texts and buttons; `dismiss` is what closing does.
    void showStep(State state, const QString& title, const QString& message, std::optional<Button> secondary,
                  std::optional<Button> primary, std::function<void()> dismiss);

    State state_ = State::hidden;
    QString currentVersion_;
    TextLabel* title_;
    TextLabel* message_;
    QPlainTextEdit* notes_;
    ProgressLine* progress_;
    QHBoxLayout* buttons_;
    QPointer<SheetButton> primary_;
    QPointer<SheetButton> secondary_;
    std::function<void()> dismiss_;
    // Shows the step on show again, in a new language; without taking the
    // focus then.
    std::function<void()> again_;
    bool rewording_ = false;
};

// A thin bar of progress: the share done in the accent colour over a faint
// track; without a known share, a segment that runs along it.
class ProgressLine : public QWidget {
    Q_OBJECT

  public:
    explicit ProgressLine(QWidget* parent = nullptr);

    // 0…1, or none while the share is unknown.
    void setShare(std::optional<double> share);
    std::optional<double> share() const { return share_; }
    QSize sizeHint() const override { return QSize(200, 6); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    std::optional<double> share_;
    int phase_ = 0;
    class QTimer* ticks_;
};

} // namespace halvenmoor
