#include "Halvenmoor/enforcement/LockGuardSection.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Halvenmoor/enforcement/LockGuard.h"

namespace halvenmoor {

namespace {

// The English text. The app's text tables, which also give the Arabic, take
// over where these are shown once the settings screen is put together.
QString text(const char* english) {
    return QString::fromUtf8(english);
}

const char* const lockedDetail = "Can't be turned off while something is locked.";
const char* const panesDetail = "Login Items, Date & Time, and Users & Groups.";

} // namespace

LockGuardSection::Row::Row(const QString& title, const char* key, std::optional<Warning> warnOn, bool divider,
                           QWidget* parent)
    : QWidget(parent), key_(key), warnOn_(std::move(warnOn)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (divider) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        outer->addWidget(line);
    }
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    title_ = new QLabel(title, this);
    detail_ = new QLabel(this);
    detail_->setWordWrap(true);
    QFont small = detail_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    detail_->setFont(small);
    detail_->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    toggle_ = new QCheckBox(this);
    toggle_->setAccessibleName(title);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    outer->addLayout(row);
}

void LockGuardSection::Row::setDetail(const std::optional<QString>& detail) {
    detail_->setText(detail.value_or(QString()));
    detail_->setVisible(detail.has_value());
}

LockGuardSection::LockGuardSection(std::function<bool()> somethingLocked, QSettings& defaults,
                                   QWidget* parent)
    : QWidget(parent), somethingLocked_(std::move(somethingLocked)), defaults_(defaults) {
    confirm = [this](const Warning& warning) { return confirmWith(warning); };

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(text("Close while something is locked"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    settings_ =
        new Row(text("Close settings that could undo it"), LockGuard::systemSettingsKey,
                Warning{text("Close settings that could undo it?"),
                        text("Login Items, Date & Time, and Users & Groups will close as soon as you open "
                             "them. Something is locked right now, so you won't be able to turn this off "
                             "until every lock has ended."),
                        text("Turn on")},
                /*divider=*/false, this);
    activity_ = new Row(
        text("Close Activity Monitor"), LockGuard::activityMonitorKey,
        Warning{text("Close Activity Monitor?"),
                text("Activity Monitor will close as soon as you open it, so you can't use it to quit "
                     "Halven Moor or check what's running. Something is locked right now, so you "
                     "won't be able to turn this off until every lock has ended."),
                text("Turn on")},
        /*divider=*/true, this);
    layout->addWidget(settings_);
    layout->addWidget(activity_);
    layout->addStretch();

    for (Row* row : {settings_, activity_}) {
        connect(row->toggle(), &QAbstractButton::toggled, this, [this, row](bool on) { toggled(row, on); });
    }
    refresh();
}

void LockGuardSection::refresh() {
    const bool locked = somethingLocked_ && somethingLocked_();
    for (Row* row : {settings_, activity_}) {
        const bool on = stored(row);
        {
            const QSignalBlocker quiet(row->toggle());
            row->toggle()->setChecked(on);
        }
        const bool held = on && locked;
        row->toggle()->setEnabled(!held);
        if (held) {
            row->setDetail(text(lockedDetail));
        } else if (row == settings_) {
            row->setDetail(text(panesDetail));
        } else {
            row->setDetail(std::nullopt);
        }
    }
}

void LockGuardSection::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void LockGuardSection::toggled(Row* row, bool wantsOn) {
    const bool locked = somethingLocked_ && somethingLocked_();
    bool allowed = true;
    if (wantsOn && locked && row->warning()) {
        allowed = confirm && confirm(*row->warning());
    } else if (!wantsOn && locked && stored(row)) {
        allowed = false; // held on while something is locked
    }
    if (allowed) {
        defaults_.setValue(row->key(), wantsOn);
    }
    refresh();
}

bool LockGuardSection::stored(const Row* row) const {
    return defaults_.value(row->key(), false).toBool();
}

bool LockGuardSection::confirmWith(const Warning& warning) {
    QMessageBox box(QMessageBox::Warning, warning.title, warning.message, QMessageBox::NoButton, this);
    QPushButton* turnOn = box.addButton(warning.confirm, QMessageBox::AcceptRole);
    box.addButton(text("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(turnOn);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    return box.clickedButton() == turnOn;
}

} // namespace halvenmoor
