#include "Halvenmoor/shell/SettingsOpenFoot.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

// The label's symbol, drawn in the label's colour.
class FootSymbol : public QWidget {
  public:
    explicit FootSymbol(QWidget* parent) : QWidget(parent) {
        setFixedSize(14, 14);
        followLookAndLanguage(this, [this] { update(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(QPointF(0, 0), symbolPixmap(QStringLiteral("lock.open"), QSizeF(13, 13),
                                                       color(PaletteColor::inkMuted), devicePixelRatioF()));
    }
};

} // namespace

SettingsOpenFoot::SettingsOpenFoot(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);

    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(6);
    icon_ = new FootSymbol(this);
    labelRow->addWidget(icon_, 0, Qt::AlignVCenter);
    label_ = new TextLabel(QString(), systemFont(12, QFont::Medium), PaletteColor::inkMuted, this);
    labelRow->addWidget(label_, 1);
    column->addLayout(labelRow);

    lockNow_ = new PlainButton(QString(), systemFont(12, QFont::DemiBold), PaletteColor::accent, this);
    column->addWidget(lockNow_, 0, Qt::AlignLeading);
    connect(lockNow_, &QAbstractButton::clicked, this, &SettingsOpenFoot::lockNowRequested);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followLookAndLanguage(this, [this] { refresh(); });
}

bool SettingsOpenFoot::shows(bool lockIsSet, std::optional<Date> openUntil, Date now) {
    return lockIsSet && openUntil && *openUntil > now;
}

void SettingsOpenFoot::setState(bool lockIsSet, std::optional<Date> openUntil, Date now) {
    lockIsSet_ = lockIsSet;
    openUntil_ = openUntil;
    now_ = now;
    refresh();
}

QString SettingsOpenFoot::text() const {
    return label_->text();
}

void SettingsOpenFoot::refresh() {
    const bool visible = shows(lockIsSet_, openUntil_, now_);
    if (visible) {
        label_->setText(localized(QStringLiteral("Unlocked until %@"), {formattedTime(*openUntil_)}));
        static_cast<PlainButton*>(lockNow_)->setTitle(localized(QStringLiteral("Lock now")));
    }
    // Shown only inside its sidebar: a widget without a parent would become
    // a window of its own.
    if (!visible) {
        hide();
    } else if (parentWidget() != nullptr) {
        show();
    }
}

} // namespace halvenmoor
