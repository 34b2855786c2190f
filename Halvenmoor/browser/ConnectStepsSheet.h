#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QStringList>

#include "platform/browser/BrowserDiscovery.h"
#include "platform/browser/NativeHostInstaller.h"

namespace halvenmoor {

class SheetButton;
class TextLabel;

// What connecting a browser leaves for the user to do: the browser, the
// steps that add the companion extension to it, and why the bridge couldn't
// be set up, if it couldn't.
struct ConnectSteps {
    Browser browser;
    QStringList steps;
    std::optional<QString> error;

    static ConnectSteps of(const Browser& browser, const NativeHostInstaller::Result& result);
    // Why a folder or file of the bridge's set-up was left as it was and, for
    // a folder left alone on purpose, what the user can do about it.
    static QString failureText(const NativeHostInstaller::Result::Failure& failure,
                               const QString& browserName);

    bool operator==(const ConnectSteps&) const = default;
};

// The sheet that shows those steps, numbered, with their paths selectable
// for copying, and "Done".
class ConnectStepsSheet : public QDialog {
    Q_OBJECT

  public:
    explicit ConnectStepsSheet(const ConnectSteps& steps, QWidget* parent = nullptr);

    // Parts, for tests.
    const QList<TextLabel*>& stepLabels() const { return stepLabels_; }
    TextLabel* errorLabel() const { return error_; }
    SheetButton* doneButton() const { return done_; }

    // The browser blocker's connect action: sets up the bridge for the
    // browser, shows the sheet over the active window, and calls `done` when
    // the sheet closes. A browser the bridge has no folder for ends at once.
    static std::function<void(const Browser&, std::function<void()> done)>
    connectAction(NativeHostInstaller installer);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QList<TextLabel*> stepLabels_;
    TextLabel* error_ = nullptr;
    SheetButton* done_ = nullptr;
};

} // namespace halvenmoor
