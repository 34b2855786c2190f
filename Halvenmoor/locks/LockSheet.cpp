#include "Halvenmoor/locks/LockSheet.h"

#include <algorithm>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/CodeText.h"
#include "Halvenmoor/ui/DayChip.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/LockWatch.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/PlainDateField.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/RowGroup.h"
#include "Halvenmoor/ui/ScrollingPage.h"
#include "Halvenmoor/ui/SheetAlert.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetHeader.h"
#include "Halvenmoor/ui/Stepper.h"
#include "Halvenmoor/ui/SymbolTile.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "HalvenmoorCore/support/Calendar.h"

namespace halvenmoor {

namespace {

// A kind in the chooser: its symbol and title, tinted when chosen.
class KindButton : public QAbstractButton {
  public:
    KindButton(LockKind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setText(localized(lockKindTitleKey(kind)));
        setAccessibleName(text());
        setFixedHeight(36);
    }
    QSize sizeHint() const override { return QSize(166, 36); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = isChecked();
        if (chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color(PaletteColor::contrast, 0.07));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        const QRect symbolBox = QStyle::visualRect(layoutDirection(), rect(), QRect(10, 8, 20, 20));
        const QPixmap symbol =
            symbolPixmap(lockKindSymbol(kind_), QSizeF(15, 15),
                         color(chosen ? PaletteColor::accent : PaletteColor::inkMuted), devicePixelRatioF());
        const QSizeF symbolSize = symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF(symbolBox.center().x() - symbolSize.width() / 2 + 0.5,
                                   symbolBox.center().y() - symbolSize.height() / 2 + 0.5),
                           symbol);
        painter.setFont(systemFont(13, chosen ? QFont::DemiBold : QFont::Normal));
        painter.setPen(color(chosen ? PaletteColor::ink : PaletteColor::inkMuted));
        const QRect title =
            QStyle::visualRect(layoutDirection(), rect(), QRect(40, 0, width() - 50, height()));
        painter.drawText(title, Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), text());
    }

  private:
    LockKind kind_;
};

// A rounded card of the form's hint: a small title over its content.
class HintCard : public QWidget {
  public:
    explicit HintCard(QWidget* parent) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color(PaletteColor::contrast, 0.16), 1));
        painter.setBrush(color(PaletteColor::canvas, 0.7));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// The sheet's raised surface.
class Surface : public QWidget {
  public:
    Surface(PaletteColor fill, qreal opacity, QWidget* parent)
        : QWidget(parent), fill_(fill), opacity_(opacity) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), color(fill_, opacity_));
    }

  private:
    PaletteColor fill_;
    qreal opacity_;
};

TextLabel* numberLabel(QWidget* parent) {
    return new TextLabel(QString(), monospacedDigitFont(13, QFont::Medium), PaletteColor::ink, parent);
}

QLineEdit* secureField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    applyPlainFieldLook(field);
    field->setEchoMode(QLineEdit::Password);
    field->setFixedWidth(220);
    return field;
}

} // namespace

LockSheet::LockSheet(LockSheetServices services, const Block& block, LockSheetModel::OnSave onSave,
                     LockSheetSamples samples, LocationForm locationForm, QWidget* parent)
    : QDialog(parent), model_(std::move(services), block, std::move(onSave), std::move(samples)),
      locationForm_(std::move(locationForm)) {
    setModal(true);
    setFixedSize(700, 500);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color(PaletteColor::raised));
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new SheetHeader(
        text("Choose a lock"), QString::fromStdString(block.name), [this] { reject(); }, this);
    header->setContentsMargins(24, 22, 24, 18);
    column->addWidget(header);

    auto* topLine = new Surface(PaletteColor::contrast, 0.07, this);
    topLine->setFixedHeight(1);
    column->addWidget(topLine);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    auto* chooser = new Surface(PaletteColor::canvas, 0.55, this);
    chooser->setFixedWidth(190);
    auto* kinds = new QVBoxLayout(chooser);
    kinds->setContentsMargins(12, 12, 12, 0);
    kinds->setSpacing(2);
    for (const LockKind kind : allLockKinds()) {
        auto* button = new KindButton(kind, chooser);
        connect(button, &QAbstractButton::clicked, this, [this, kind] { choose(kind); });
        kindButtons_[kind] = button;
        kinds->addWidget(button);
    }
    kinds->addStretch(1);
    middle->addWidget(chooser);
    scroll_ = newScrollArea(this);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    middle->addWidget(scroll_, 1);
    column->addLayout(middle, 1);
    auto* bottomLine = new Surface(PaletteColor::contrast, 0.07, this);
    bottomLine->setFixedHeight(1);
    column->addWidget(bottomLine);

    status_ = new TextLabel(QString(), systemFont(12, QFont::Medium), PaletteColor::warning, this);
    status_->setWordWrap(true);
    status_->setContentsMargins(24, 12, 24, 0);
    column->addWidget(status_);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 16, 24, 16);
    footer->setSpacing(10);
    hint_ = new TextLabel(QString(), systemFont(12), PaletteColor::inkMuted, this);
    footer->addWidget(hint_);
    footer->addStretch(1);
    footer->addWidget(new SheetButton(
        text("Cancel"), false, true, [this] { reject(); }, this));
    main_ = new SheetButton(
        model_.primaryTitle(), true, false, [this] { primaryAction(); }, this);
    footer->addWidget(main_);
    column->addLayout(footer);

    model_.loadCurrentLock();
    rebuildForm();
    // A sheet left open must not outlast the lock it could remove.
    closeWhenLocked(this, [this] { return model_.isLocked(); });
}

void LockSheet::choose(LockKind kind) {
    if (model_.form().kind == kind) {
        return;
    }
    // Everything entered under another kind stays for when it comes back.
    model_.form().kind = kind;
    rebuildForm();
}

void LockSheet::fitHeight() {
    // 500 points high, or more while the status line wraps onto more lines
    // than the kind chooser leaves room for (a long Arabic summary): the
    // chooser's eight kinds are never cut.
    int needed = layout()->minimumSize().height();
    if (!status_->isHidden()) {
        needed += std::max(0, status_->heightForWidth(width()) - status_->minimumSizeHint().height());
    }
    setFixedHeight(std::max(500, needed));
}

void LockSheet::rebuildForm() {
    for (const auto& [kind, button] : kindButtons_) {
        button->setChecked(kind == model_.form().kind);
    }
    detail_ = nullptr;
    card_ = nullptr;
    cardTitle_ = nullptr;
    cardText_ = nullptr;
    sample_ = nullptr;
    presets_ = nullptr;
    customRow_ = nullptr;
    customValues_.clear();
    until_ = untilTime_ = nullptr;
    dayChips_.clear();
    password_ = confirm_ = nullptr;
    noReset_ = nullptr;
    length_ = nullptr;
    lengthValue_ = nullptr;
    style_ = nullptr;
    mismatch_ = nullptr;

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->addWidget(kindHeader());
    switch (model_.form().kind) {
    case LockKind::none:
        break;
    case LockKind::timer:
        addTimerForm(column);
        break;
    case LockKind::timeRange:
        addTimeRangeForm(column);
        break;
    case LockKind::randomText:
        addRandomTextForm(column);
        break;
    case LockKind::delay:
        addDelayForm(column);
        break;
    case LockKind::restart:
        addHintCard(column);
        break;
    case LockKind::password:
        addPasswordForm(column);
        break;
    case LockKind::location:
        if (locationForm_) {
            column->addWidget(locationForm_(
                model_, [this] { refresh(); }, form));
        }
        break;
    }
    column->addStretch(1);
    scroll_->setWidget(form);
    refresh();
}

QWidget* LockSheet::kindHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new SymbolTile(lockKindSymbol(model_.form().kind), 42, 11, 18, header), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLabel(localized(lockKindSubtitleKey(model_.form().kind)),
                                   systemFont(16, QFont::DemiBold), PaletteColor::ink, header));
    detail_ = new TextLabel(model_.kindDetail(), systemFont(13), PaletteColor::inkMuted, header);
    detail_->setWordWrap(true);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    return header;
}

void LockSheet::addHintCard(QVBoxLayout* column) {
    card_ = new HintCard(column->parentWidget());
    auto* inside = new QVBoxLayout(card_);
    inside->setContentsMargins(14, 14, 14, 14);
    inside->setSpacing(8);
    const auto hint = model_.hintCard();
    cardTitle_ = new TextLabel(hint ? hint->first : QString(), systemFont(12, QFont::Medium),
                               PaletteColor::inkMuted, card_);
    inside->addWidget(cardTitle_);
    if (model_.form().kind == LockKind::randomText) {
        sample_ = new CodeText(model_.sampleText(), false, 4, card_);
        inside->addWidget(sample_);
        column->addWidget(card_);
        return;
    }
    cardText_ = new TextLabel(QString(), systemFont(13), PaletteColor::ink, card_);
    cardText_->setWordWrap(true);
    inside->addWidget(cardText_);
    column->addWidget(card_);
}

void LockSheet::addTimerForm(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    presets_ = new PillChoice({{text("%lld min", {30}), 1800.0},
                               {text("%lld hours", {1}), 3600.0},
                               {text("%lld hours", {4}), 14400.0},
                               {text("%lld days", {1}), 86400.0},
                               {text("%lld days", {7}), 604800.0},
                               {text("Custom"), customTimer}},
                              model_.form().timerPreset ? std::optional<QVariant>(*model_.form().timerPreset)
                                                        : std::nullopt,
                              parent);
    connect(presets_, &PillChoice::selectionChanged, this, [this](const QVariant& value) {
        model_.timerPresetChanged(value.toDouble());
        refresh();
    });
    column->addWidget(presets_, 0, Qt::AlignLeading);

    auto* custom = new RowGroup(parent);
    auto* steppers = new QWidget(custom);
    auto* row = new QHBoxLayout(steppers);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    struct Unit {
        const char* key;
        int LockSheetForm::*field;
        int top;
        int step;
    };
    for (const Unit unit : {Unit{"%lld days", &LockSheetForm::customDays, 7, 1},
                            Unit{"%lld hours", &LockSheetForm::customHours, 23, 1},
                            Unit{"%lld min", &LockSheetForm::customMinutes, 55, 5}}) {
        auto* value = numberLabel(steppers);
        customValues_.push_back(value);
        row->addWidget(newStepper(
            value, text(unit.key, {qint64{0}}),
            [this, unit](int direction) {
                int& field = model_.form().*unit.field;
                const int next = std::clamp(field + direction * unit.step, 0, unit.top);
                if (next != field) {
                    field = next;
                    model_.applyCustomTimer();
                    refresh();
                }
            },
            steppers));
    }
    custom->addRow(new FormRow(text("Lock for"), false, steppers, custom));
    customRow_ = custom;
    column->addWidget(custom);

    auto* untilGroup = new RowGroup(parent);
    auto* fields = new QWidget(untilGroup);
    auto* fieldRow = new QHBoxLayout(fields);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(8);
    const bool arabic = AppLanguage::shared().current() == AppLanguage::Choice::arabic;
    until_ = new PlainDateField(model_.form().until, false, arabic, std::nullopt, fields);
    fieldRow->addWidget(until_);
    if (arabic) {
        untilTime_ = new PlainDateField(model_.form().until, true, false, std::nullopt, fields);
        fieldRow->addWidget(untilTime_);
    }
    for (PlainDateField* field : {until_, untilTime_}) {
        if (field != nullptr) {
            connect(field, &PlainDateField::dateEdited, this, [this](Date date) {
                model_.setUntil(date);
                presets_->setSelection(std::nullopt);
                refresh();
            });
        }
    }
    untilGroup->addRow(new FormRow(text("Locked until"), false, fields, untilGroup));
    column->addWidget(untilGroup);
    addHintCard(column);
}

void LockSheet::addTimeRangeForm(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    auto* group = new RowGroup(parent);
    auto timeField = [this, group](HourMinute LockSheetForm::*field) {
        auto* edit =
            new PlainDateField(model_.timeToday(model_.form().*field), true, false, std::nullopt, group);
        connect(edit, &PlainDateField::dateEdited, this, [this, field](Date date) {
            model_.form().*field = hourMinuteOf(Calendar::current(), date);
            refresh();
        });
        return edit;
    };
    group->addRow(new FormRow(text("From"), false, timeField(&LockSheetForm::start), group));
    group->addRow(new FormRow(text("To"), true, timeField(&LockSheetForm::end), group));
    auto* chips = new QWidget(group);
    auto* row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    for (const Weekday day : allWeekdays) {
        auto* chip = new DayChip(veryShortWeekdayName(rawValue(day)), weekdayName(rawValue(day)),
                                 PaletteColor::contrast, chips);
        chip->setChecked(model_.form().days.contains(day));
        connect(chip, &QAbstractButton::clicked, this, [this, day] {
            model_.toggleDay(day);
            refresh();
        });
        dayChips_.push_back(chip);
        row->addWidget(chip);
    }
    group->addRow(new FormRow(text("Days"), true, chips, group));
    column->addWidget(group);
    addHintCard(column);
}

void LockSheet::addRandomTextForm(QVBoxLayout* column) {
    addHintCard(column);
    QWidget* parent = column->parentWidget();
    auto* group = new RowGroup(parent);
    style_ = new PillChoice(
        {{text("Characters"), int(ChallengeStyle::characters)}, {text("Words"), int(ChallengeStyle::words)}},
        int(model_.form().text.style), group);
    connect(style_, &PillChoice::selectionChanged, this, [this](const QVariant& value) {
        model_.setChallengeStyle(static_cast<ChallengeStyle>(value.toInt()));
        refresh();
    });
    group->addRow(new FormRow(text("Type"), false, style_, group));
    auto* lengthBox = new QWidget(group);
    auto* row = new QHBoxLayout(lengthBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    length_ = new QSlider(Qt::Horizontal, lengthBox);
    length_->setFixedWidth(180);
    length_->setAccessibleName(text("Length"));
    connect(length_, &QSlider::valueChanged, this, [this](int value) {
        if (value != model_.form().text.count) {
            model_.setChallengeLength(value);
            refresh();
        }
    });
    row->addWidget(length_);
    lengthValue_ = numberLabel(lengthBox);
    lengthValue_->setFixedWidth(52);
    lengthValue_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    row->addWidget(lengthValue_);
    group->addRow(new FormRow(text("Length"), true, lengthBox, group));
    column->addWidget(group);
}

void LockSheet::addDelayForm(QVBoxLayout* column) {
    presets_ =
        new PillChoice({{text("%lld sec", {10}), qint64{10}},
                        {text("%lld min", {1}), qint64{60}},
                        {text("%lld min", {5}), qint64{300}},
                        {text("%lld min", {15}), qint64{900}},
                        {text("%lld hours", {1}), qint64{3600}}},
                       QVariant::fromValue(qint64{model_.form().delaySeconds}), column->parentWidget());
    connect(presets_, &PillChoice::selectionChanged, this, [this](const QVariant& value) {
        model_.form().delaySeconds = value.toLongLong();
        refresh();
    });
    column->addWidget(presets_, 0, Qt::AlignLeading);
    addHintCard(column);
}

void LockSheet::addPasswordForm(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    auto* group = new RowGroup(parent);
    password_ = secureField(group);
    password_->setText(QString::fromStdString(model_.form().password));
    confirm_ = secureField(group);
    confirm_->setText(QString::fromStdString(model_.form().confirm));
    // Only a cheap check runs on typing: the key is derived once, on saving.
    connect(password_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        model_.form().password = typed.toStdString();
        refresh();
    });
    connect(confirm_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        model_.form().confirm = typed.toStdString();
        refresh();
    });
    group->addRow(new FormRow(text("Password"), false, password_, group));
    group->addRow(new FormRow(text("Confirm"), true, confirm_, group));
    noReset_ = new ToggleRow(text("I understand there's no reset"), std::nullopt, true,
                             model_.form().noResetOK, std::nullopt, group);
    connect(noReset_, &ToggleRow::isOnChanged, this, [this](bool on) {
        model_.form().noResetOK = on;
        refresh();
    });
    group->addRow(noReset_);
    column->addWidget(group);
    addHintCard(column);
    mismatch_ = new TextLabel(QString(), systemFont(12), PaletteColor::danger, parent);
    column->addWidget(mismatch_);
}

void LockSheet::refresh() {
    const LockSheetForm& form = model_.form();
    if (detail_ != nullptr) {
        detail_->setText(model_.kindDetail());
    }
    if (card_ != nullptr) {
        const auto hint = model_.hintCard();
        card_->setVisible(hint.has_value());
        if (hint) {
            cardTitle_->setText(hint->first);
            if (sample_ != nullptr) {
                sample_->setCode(hint->second);
            } else {
                cardText_->setText(hint->second);
            }
        }
    }
    if (customRow_ != nullptr) {
        customRow_->setVisible(form.timerPreset == customTimer);
        const int values[] = {form.customDays, form.customHours, form.customMinutes};
        const char* keys[] = {"%lld days", "%lld hours", "%lld min"};
        for (std::size_t i = 0; i < customValues_.size(); ++i) {
            customValues_[i]->setText(text(keys[i], {values[i]}));
        }
        // The end can lie up to a week ahead of now, now taken at each redraw.
        const Date now = model_.now();
        for (PlainDateField* field : {until_, untilTime_}) {
            if (field != nullptr) {
                field->setRange(ClosedRange<Date>{now, now + 604800});
                field->setDate(form.until);
            }
        }
    }
    for (std::size_t i = 0; i < dayChips_.size(); ++i) {
        dayChips_[i]->setChecked(form.days.contains(allWeekdays[i]));
    }
    if (length_ != nullptr) {
        const auto range = ChallengeSpec::range(form.text.style);
        const QSignalBlocker quiet(length_);
        length_->setRange(static_cast<int>(range.lowerBound), static_cast<int>(range.upperBound));
        length_->setValue(static_cast<int>(form.text.count));
        lengthValue_->setText(QString::number(form.text.count));
        style_->setSelection(int(form.text.style));
    }
    if (mismatch_ != nullptr) {
        const auto mismatch = model_.passwordMismatch();
        mismatch_->setVisible(mismatch.has_value());
        mismatch_->setText(mismatch.value_or(QString()));
    }

    const bool refused = model_.refusesLock();
    const auto summary = model_.summary();
    if (refused) {
        status_->setText(
            text("With no browser connected, a lock on websites would close every browser on this "
                 "Mac. Connect one on Home, then try again."));
        status_->setColor(PaletteColor::danger);
    } else {
        status_->setText(summary.value_or(QString()));
        status_->setColor(PaletteColor::warning);
    }
    status_->setVisible(!status_->text().isEmpty());
    fitHeight();
    hint_->setText(model_.hint());
    main_->setText(model_.primaryTitle());
    main_->setEnabled(model_.isComplete() && !refused);
}

void LockSheet::primaryAction() {
    if (!model_.asksConfirmation()) {
        save();
        return;
    }
    confirmation_ = newSheetAlert(this);
    confirmation_->setText(model_.confirmationTitle());
    confirmation_->setInformativeText(model_.confirmationMessage());
    QPushButton* set = confirmation_->addButton(text("Set lock"), QMessageBox::AcceptRole);
    confirmation_->addButton(text("Cancel"), QMessageBox::RejectRole);
    confirmation_->setDefaultButton(set);
    connect(confirmation_, &QMessageBox::finished, this, [this, set] {
        const bool chosen = confirmation_ != nullptr && confirmation_->clickedButton() == set;
        confirmation_ = nullptr;
        if (chosen) {
            save();
        }
    });
    confirmation_->open();
}

void LockSheet::save() {
    if (model_.save()) {
        accept();
    } else if (model_.isLocked()) {
        // Locked since the sheet opened: nothing was changed, and the sheet
        // has nothing left to offer.
        reject();
    }
    // Otherwise a refusal the sheet shows (or the store's, silently): it stays.
}

} // namespace halvenmoor
