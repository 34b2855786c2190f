#include "Halvenmoor/ui/ToggleRow.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/AccentSwitch.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/SheetAlert.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

ToggleRow::ToggleRow(const QString& title, const std::optional<QString>& detail, bool divider, bool isOn,
                     const std::optional<ToggleWarning>& warnOn, QWidget* parent)
    : QWidget(parent), isOn_(isOn), divider_(divider), warnOn_(warnOn) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(0);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new TextLabel(title, systemFont(13, QFont::Medium), PaletteColor::ink, this));
    detail_ = new TextLabel(detail.value_or(QString()), systemFont(12), PaletteColor::inkMuted, this);
    detail_->setWordWrap(true);
    detail_->setVisible(detail.has_value());
    column->addWidget(detail_);
    row->addLayout(column, 1);
    row->addSpacing(12);

    switch_ = new AccentSwitch(true, this);
    switch_->setAppliesRequests(false);
    switch_->setChecked(isOn_);
    switch_->setAccessibleName(title);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    connect(switch_, &AccentSwitch::toggleRequested, this, &ToggleRow::request);
    followLookAndLanguage(this, [this] { update(); });
}

void ToggleRow::setOn(bool on) {
    isOn_ = on;
    switch_->setChecked(on);
}

QString ToggleRow::detail() const {
    return detail_->text();
}

void ToggleRow::setDetail(const std::optional<QString>& detail) {
    detail_->setText(detail.value_or(QString()));
    detail_->setVisible(detail.has_value());
}

void ToggleRow::request(bool on) {
    if (on && !isOn_ && warnOn_) {
        ask();
        return;
    }
    write(on);
}

void ToggleRow::write(bool on) {
    const bool changed = on != isOn_;
    setOn(on);
    if (changed) {
        emit isOnChanged(on);
    }
}

void ToggleRow::ask() {
    if (asking_) {
        return;
    }
    asking_ = true;
    alert_ = newSheetAlert(this);
    alert_->setText(warnOn_->title);
    alert_->setInformativeText(warnOn_->message);
    QPushButton* cancel = alert_->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    const QString confirmTitle =
        warnOn_->confirm.isEmpty() ? localized(QStringLiteral("Turn on")) : warnOn_->confirm;
    QPushButton* confirm = alert_->addButton(confirmTitle, QMessageBox::AcceptRole);
    alert_->setDefaultButton(confirm);
    alert_->setEscapeButton(cancel);
    connect(alert_, &QMessageBox::finished, this, [this, confirm] {
        const bool confirmed = alert_ != nullptr && alert_->clickedButton() == confirm;
        asking_ = false;
        alert_ = nullptr;
        if (confirmed) {
            write(true);
        }
    });
    alert_->open();
}

void ToggleRow::paintEvent(QPaintEvent*) {
    if (divider_) {
        QPainter painter(this);
        drawRowDivider(painter, *this);
    }
}

} // namespace halvenmoor
