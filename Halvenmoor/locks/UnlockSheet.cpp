#include "Halvenmoor/locks/UnlockSheet.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/locks/LeaveWatcher.h"
#include "Halvenmoor/locks/NoPasteTextField.h"
#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/FormatClock.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/CodeText.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetHeader.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

struct PurposeTexts {
    const char* instruction;
    const char* waiting;
    const char* waited;
    const char* prompt;
    const char* button;
};

const PurposeTexts& textsFor(UnlockPurpose purpose) {
    static const PurposeTexts block{
        "Type the %@ to switch it off. A wrong key or leaving this window starts you over.",
        "Keep this window open. You can switch the block off in %@.", "You can switch the block off now.",
        "Enter this block's password to switch it off.", "Switch off"};
    static const PurposeTexts settings{
        "Type the %@ to open settings. A wrong key or leaving this window starts you over.",
        "Keep this window open. Settings open in %@.", "You can open settings now.",
        "Enter the password to open settings.", "Open settings"};
    static const PurposeTexts blocks{
        "Type the %@ to unlock for 10 minutes. A wrong key or leaving this window starts you over.",
        "Keep this window open. You can unlock in %@.", "You can unlock now.",
        "Enter the password to unlock for 10 minutes.", "Unlock for 10 minutes"};
    switch (purpose) {
    case UnlockPurpose::block:
        return block;
    case UnlockPurpose::settings:
        return settings;
    case UnlockPurpose::blocks:
        return blocks;
    }
    return block;
}

QString key(const char* text) {
    return QString::fromUtf8(text);
}

TextLabel* plainText(const QString& text, QWidget* parent) {
    auto* label = new TextLabel(text, fonts::body(), PaletteColor::inkMuted, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

UnlockSheet::UnlockSheet(UnlockSheetServices services, const Block& block, UnlockPurpose purpose,
                         std::function<void()> onUnlock, const QString& code, QWidget* parent)
    : QDialog(parent), clock_(services.clock ? services.clock : std::make_shared<SystemClock>()),
      locationKnown_(services.locationKnown),
      model_(std::move(services), block, purpose, std::move(onUnlock), code) {
    setModal(true);
    setFixedWidth(520);
    const PurposeTexts& texts = textsFor(purpose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->addWidget(new SheetHeader(
        localized(QStringLiteral("Locked")), QString::fromStdString(block.name), [this] { reject(); }, this));

    const BlockLock& lock = block.lock;
    switch (lock.kind()) {
    case BlockLock::Kind::none:
        column->addWidget(plainText(localized(QStringLiteral("This block is not locked.")), this));
        break;
    case BlockLock::Kind::timer:
        column->addWidget(plainText(localized(QStringLiteral("It unlocks %@. There is no early exit."),
                                              {formattedDateTime(lock.get<BlockLock::Timer>()->until)}),
                                    this));
        break;
    case BlockLock::Kind::timeRange:
        column->addWidget(plainText(
            localized(QStringLiteral("It unlocks at %@. There is no early exit."),
                      {formattedTime(timeToday(Calendar::current(), lock.get<BlockLock::TimeRange>()->end,
                                               Date::now()))}),
            this));
        break;
    case BlockLock::Kind::restart:
        column->addWidget(
            plainText(localized(QStringLiteral("It unlocks after this Mac is restarted.")), this));
        break;
    case BlockLock::Kind::location:
        // Which text shows follows the location fixes (refresh()).
        locationText_ = plainText(QString(), this);
        column->addWidget(locationText_);
        break;
    case BlockLock::Kind::randomText: {
        const ChallengeSpec spec = lock.get<BlockLock::RandomText>()->challenge;
        column->addWidget(plainText(localized(key(texts.instruction), {displayText(spec)}), this));
        // The code can't be selected, so it can't be copied either.
        column->addWidget(new CodeText(code, true, 0, this));
        typing_ = new NoPasteTextField(localized(QStringLiteral("Type here")), this);
        column->addWidget(typing_);
        connect(typing_, &NoPasteTextField::typedChanged, this, &UnlockSheet::typed);
        auto* watcher = new LeaveWatcher(typing_);
        connect(watcher, &LeaveWatcher::left, typing_, [this] { typing_->setTyped(QString()); });
        counter_ =
            new TextLabel(QString(), monospacedDigitFont(12, QFont::Medium), PaletteColor::inkFaint, this);
        counter_->setLayoutDirection(Qt::LeftToRight);
        column->addWidget(counter_);
        break;
    }
    case BlockLock::Kind::delay: {
        left_ = std::max<std::int64_t>(0, lock.get<BlockLock::Delay>()->seconds);
        delayEnd_ = bootSeconds() + static_cast<double>(left_);
        delayText_ = plainText(QString(), this);
        column->addWidget(delayText_);
        action_ = new SheetButton(
            localized(key(texts.button)), true, left_ == 0, [this] { met(); }, this);
        column->addWidget(action_, 0, Qt::AlignLeading);
        break;
    }
    case BlockLock::Kind::password: {
        column->addWidget(plainText(localized(key(texts.prompt)), this));
        password_ = new QLineEdit(this);
        applyPlainFieldLook(password_);
        password_->setEchoMode(QLineEdit::Password);
        password_->setPlaceholderText(localized(QStringLiteral("Password")));
        password_->setMaximumWidth(260);
        column->addWidget(password_);
        connect(password_, &QLineEdit::returnPressed, this, &UnlockSheet::submit);
        connect(password_, &QLineEdit::textChanged, this, &UnlockSheet::refresh);
        message_ = new TextLabel(QString(), fonts::caption(), PaletteColor::danger, this);
        column->addWidget(message_);
        action_ = new SheetButton(
            localized(key(texts.button)), true, false, [this] { submit(); }, this);
        column->addWidget(action_, 0, Qt::AlignLeading);
        break;
    }
    }

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(new SheetButton(
        localized(QStringLiteral("Keep it locked")), false, true, [this] { reject(); }, this));
    column->addLayout(footer);

    model_.loadWait();
    // The sheet's own timer: it ends with the sheet and never touches a closed one.
    ticks_.setInterval(1000);
    connect(&ticks_, &QTimer::timeout, this, &UnlockSheet::tick);
    ticks_.start();
    refresh();
}

double UnlockSheet::bootSeconds() const {
    return clock_->bootSeconds();
}

void UnlockSheet::tick() {
    if (delayText_ != nullptr && left_ > 0) {
        const double remaining = std::ceil(delayEnd_ - bootSeconds());
        left_ = remaining > 0 ? static_cast<std::int64_t>(remaining) : 0;
    }
    refresh();
}

void UnlockSheet::refresh() {
    const PurposeTexts& texts = textsFor(model_.purpose());
    if (locationText_ != nullptr) {
        locationText_->setText(
            locationKnown_ && locationKnown_()
                ? localized(
                      QStringLiteral("It unlocks when you are somewhere its location rule doesn't hold. "
                                     "Leaving takes about two minutes to count."))
                : localized(QStringLiteral("It stays locked until this Mac's location is known. Check that "
                                           "Wi-Fi and Location Services are on.")));
    }
    if (delayText_ != nullptr) {
        delayText_->setText(left_ >= 1
                                ? localized(key(texts.waiting), {formatClock(static_cast<double>(left_))})
                                : localized(key(texts.waited)));
        action_->setEnabled(left_ == 0);
    }
    if (counter_ != nullptr) {
        counter_->setText(counterText());
        counter_->setColor(flash_ ? PaletteColor::danger : PaletteColor::inkFaint);
    }
    if (password_ != nullptr) {
        const std::int64_t wait = model_.secondsToWait();
        password_->setEnabled(wait == 0);
        action_->setEnabled(wait == 0 && !password_->text().isEmpty());
        message_->setText(messageText());
    }
}

QString UnlockSheet::counterText() const {
    if (typing_ == nullptr) {
        return QString();
    }
    const auto count = [](const QString& text) {
        return QString::number(static_cast<qulonglong>(characterCount(text.toStdString())));
    };
    return QStringLiteral("\u200E") + count(typing_->typed()) + QStringLiteral(" / ") + count(model_.code());
}

QString UnlockSheet::messageText() const {
    const std::int64_t wait = model_.secondsToWait();
    if (wait >= 1) {
        return localized(QStringLiteral("Try again in %@."), {formatClock(static_cast<double>(wait))});
    }
    return model_.wrong() ? localized(QStringLiteral("That's not the password.")) : QString();
}

void UnlockSheet::typed(const QString& text) {
    switch (model_.typedChanged(text)) {
    case UnlockSheetModel::Typing::kept:
        break;
    case UnlockSheetModel::Typing::finished:
        accept();
        return;
    case UnlockSheetModel::Typing::wrongKey:
        typing_->setTyped(QString());
        flash_ = true;
        // Bound to the sheet: a closed sheet is never touched.
        QTimer::singleShot(700, this, [this] {
            flash_ = false;
            refresh();
        });
        break;
    }
    refresh();
}

void UnlockSheet::submit() {
    const QString text = password_->text();
    switch (model_.submitPassword(text)) {
    case UnlockSheetModel::Submit::ignored:
        return;
    case UnlockSheetModel::Submit::finished:
        accept();
        return;
    case UnlockSheetModel::Submit::wrong:
        password_->clear();
        break;
    }
    refresh();
}

void UnlockSheet::met() {
    if (left_ != 0) {
        return;
    }
    model_.finish();
    accept();
}

void UnlockSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color(PaletteColor::raised));
}

} // namespace halvenmoor
