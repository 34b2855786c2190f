#pragma once

#include <cstdint>

#include <QWidget>

#include "HalvenmoorCore/model/Block.h"

class QLabel;
class QSlider;

namespace halvenmoor {

class FormRow;
class PillChoice;
class ToggleRow;

// The block editor's Options tab: strict SafeSearch, timed opens (how many
// a day, how long each) and the text that ending a firm session early asks
// for. Every control writes into the edited block at once; `block` must
// outlive the view.
class BlockOptions : public QWidget {
    Q_OBJECT

  public:
    explicit BlockOptions(Block& block, QWidget* parent = nullptr);

    // Timed opens on: 3 opens of 5 minutes, whatever was set before; off:
    // no open limit.
    static void setTimedOpens(Block& block, bool on);
    // The open limit as shown: each number brought into its range.
    static OpenLimit shownLimit(const Block& block);
    // A step writes both numbers: the stepped one, and the other as shown.
    static void stepOpens(Block& block, std::int64_t opens);
    static void stepMinutes(Block& block, std::int64_t minutes);
    // Another style starts from its own default length (128 characters,
    // 12 words); the style already set changes nothing.
    static void chooseStyle(Block& block, ChallengeStyle style);
    // The challenge's length as shown: brought into its style's range.
    static std::int64_t shownLength(const Block& block);
    // A slider position; stored truncated toward zero.
    static void slideLength(Block& block, double value);

    // Shows the block as it is now.
    void refresh();

    ToggleRow* safeSearchRow() const { return safeSearch_; }
    ToggleRow* timedOpensRow() const { return timedOpens_; }
    QSlider* lengthSlider() const { return slider_; }

  signals:
    void blockChanged();

  private:
    void changed();

    Block& block_;
    ToggleRow* safeSearch_;
    ToggleRow* timedOpens_;
    FormRow* opensRow_;
    FormRow* minutesRow_;
    QLabel* opensValue_;
    QLabel* minutesValue_;
    PillChoice* style_;
    QSlider* slider_;
    QLabel* lengthValue_;
};

} // namespace halvenmoor
