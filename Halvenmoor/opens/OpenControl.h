#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "Halvenmoor/look/Palette.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "HalvenmoorCore/stores/OpenDecisions.h"

class QLabel;

namespace halvenmoor {

class PlainButton;
class TextLabel;

// What the open control asks of the app.
struct OpenControlServices {
    std::function<std::optional<OpenState>(const Block&, Date)> state{};
    // The lock time the countdown is judged by; none: the system's clock.
    const LockQuestions* locks = nullptr;
    std::function<bool(const Uuid&)> open{};
    std::function<void(const Uuid&)> close{};
};

// The timed-open control of one block: nothing without an allowance, else a
// button to open it for its minutes, the day's opens spent, opens paused by
// a session, or the countdown of the running pass with "Close now". The
// owner calls refresh() every second so the countdown runs.
class OpenControl : public QWidget {
    Q_OBJECT

  public:
    OpenControl(OpenControlServices services, const Block& block, QWidget* parent = nullptr);

    void setBlock(const Block& block);
    void refresh();

    const std::optional<OpenState>& state() const { return state_; }
    PlainButton* openButton() const { return open_; }
    PlainButton* closeButton() const { return close_; }
    TextLabel* text() const { return text_; }

  private:
    void setSymbolColor(PaletteColor color);

    OpenControlServices services_;
    Block block_;
    std::optional<OpenState> state_;
    QLabel* symbol_;
    TextLabel* text_;
    PlainButton* open_;
    PlainButton* close_;
};

} // namespace halvenmoor
