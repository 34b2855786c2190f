#include "Halvenmoor/ui/PillChoice.h"

#include <QHBoxLayout>
#include <QPainter>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

Pill::Pill(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setFont(systemFont(12, QFont::Medium));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLookAndLanguage(this, [this] { update(); });
}

QSize Pill::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 24, 28);
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(controlOpacity(*this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? color(PaletteColor::accent) : color(PaletteColor::contrast, 0.06));
    painter.drawPath(capsule(QRectF(rect())));
    painter.setPen(isChecked() ? QColor(Qt::white) : color(PaletteColor::inkMuted));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

PillChoice::PillChoice(std::vector<Option> options, std::optional<QVariant> selection, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selection_(std::move(selection)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const Option& option : options_) {
        auto* pill = new Pill(option.first, this);
        // The pill never flips itself: the selection decides what it shows.
        connect(pill, &QAbstractButton::clicked, this, [this, value = option.second] {
            const bool changed = !selection_ || *selection_ != value;
            selection_ = value;
            showSelection();
            if (changed) {
                emit selectionChanged(value);
            }
        });
        pills_.push_back(pill);
        row->addWidget(pill, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    showSelection();
}

void PillChoice::setSelection(const std::optional<QVariant>& selection) {
    selection_ = selection;
    showSelection();
}

void PillChoice::setTitles(const QStringList& titles) {
    for (std::size_t i = 0; i < pills_.size() && i < static_cast<std::size_t>(titles.size()); ++i) {
        pills_[i]->setText(titles[static_cast<qsizetype>(i)]);
        pills_[i]->setAccessibleName(titles[static_cast<qsizetype>(i)]);
        pills_[i]->updateGeometry();
    }
}

void PillChoice::showSelection() {
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        pills_[i]->setChecked(selection_ && *selection_ == options_[i].second);
    }
}

} // namespace halvenmoor
