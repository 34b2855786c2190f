#include "Halvenmoor/browser/ClosingBanner.h"

#include <QGridLayout>
#include <QPainter>

#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

// The warning triangle, in `warning`, at the size of the headline.
class WarningSymbol : public QWidget {
  public:
    explicit WarningSymbol(QWidget* parent) : QWidget(parent) {
        setFixedSize(16, 16);
        followLookAndLanguage(this, [this] { update(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0,
                           symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), QSizeF(size()),
                                        color(PaletteColor::warning), devicePixelRatioF()));
    }
};

} // namespace

ClosingBanner::ClosingBanner(BrowserViewSource& source, QWidget* parent) : QWidget(parent), source_(&source) {
    // The headline with the symbol before it and the button after it; the
    // detail, which may name a profile folder and what to switch on, under
    // them across the width the button leaves, so it stays a few lines even
    // in the narrow menu-bar panel. A button too wide to stand beside the
    // headline there goes under the detail.
    auto* grid = new QGridLayout(this);
    grid_ = grid;
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    symbol_ = new WarningSymbol(this);
    grid->addWidget(symbol_, 0, 0, Qt::AlignVCenter);

    // The app's font already gives every digit one width, so the countdown
    // doesn't shift as it runs.
    headline_ = new TextLabel(QString(), systemFont(13, QFont::DemiBold), PaletteColor::ink, this);
    detail_ = new TextLabel(QString(), systemFont(12), PaletteColor::inkMuted, this);
    // Both wrap, so the strip fits the narrow menu-bar panel too.
    headline_->setWordWrap(true);
    detail_->setWordWrap(true);
    grid->addWidget(headline_, 0, 1, Qt::AlignVCenter);
    grid->addWidget(detail_, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    button_ = new SheetButton(QString(), true, false, {}, this);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (source_ != nullptr && content_) {
            source_->fixBrowser(content_->browser);
        }
    });
    grid->addWidget(button_, 0, 2, Qt::AlignVCenter);
    buttonBeside_ = true;

    connect(&source, &BrowserViewSource::changed, this, &ClosingBanner::refresh);
    hide();
    // The texts are looked up anew in the new language.
    followLookAndLanguage(this, [this] {
        content_.reset();
        hide();
        refresh();
    });
}

void ClosingBanner::refresh() {
    std::optional<ClosingBannerContent> content =
        source_ != nullptr ? ClosingBannerContent::of(source_->state()) : std::nullopt;
    if (content == content_) {
        return;
    }
    content_ = std::move(content);
    setVisible(content_.has_value());
    if (!content_) {
        return;
    }
    headline_->setText(content_->headline);
    detail_->setText(content_->detail);
    if (content_->button) {
        button_->setText(content_->button->title);
        button_->setAccessibleName(content_->button->title);
        button_->setEnabled(content_->button->enabled);
        button_->updateGeometry();
    }
    button_->setVisible(content_->button.has_value());
    placeButton();
    // One element for assistive technology.
    setAccessibleName(content_->headline);
    setAccessibleDescription(content_->detail);
    update();
}

void ClosingBanner::placeButton() {
    const QMargins margins = grid_->contentsMargins();
    const int room =
        width() - margins.left() - margins.right() - symbol_->width() - 2 * grid_->horizontalSpacing();
    const QFontMetrics metrics(headline_->font());
    const int headline = metrics.horizontalAdvance(headline_->text());
    const bool beside = room >= headline + button_->sizeHint().width();
    if (beside == buttonBeside_) {
        return;
    }
    buttonBeside_ = beside;
    grid_->removeWidget(button_);
    if (beside) {
        grid_->removeWidget(headline_);
        grid_->addWidget(headline_, 0, 1, Qt::AlignVCenter);
        grid_->addWidget(button_, 0, 2, Qt::AlignVCenter);
    } else {
        grid_->removeWidget(headline_);
        grid_->addWidget(headline_, 0, 1, 1, 2, Qt::AlignVCenter);
        grid_->addWidget(button_, 2, 1, 1, 2, Qt::AlignTrailing | Qt::AlignVCenter);
    }
}

void ClosingBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButton();
}

void ClosingBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillWithBorder(painter, QRectF(rect()), 12, color(PaletteColor::warningWash), Qt::transparent);
}

} // namespace halvenmoor
