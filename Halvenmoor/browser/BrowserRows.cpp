#include "Halvenmoor/browser/BrowserRows.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

// The 8-point status dot: `success` when connected, else `warning`.
class StatusDot : public QWidget {
  public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(8, 8);
        followLookAndLanguage(this, [this] { update(); });
    }
    void setConnected(bool connected) {
        connected_ = connected;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(connected_ ? PaletteColor::success : PaletteColor::warning));
        painter.drawEllipse(QRectF(rect()));
    }

  private:
    bool connected_ = false;
};

} // namespace

BrowserRow::BrowserRow(const BrowserRowContent& content, BrowserViewSource& source, QWidget* parent)
    : QWidget(parent), source_(&source) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    line_ = row;
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    // At least 46 points high (the layout would override a widget minimum).
    row->addStrut(46);
    dot_ = new StatusDot(line);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    // A desktop entry's name, long or short: it wraps before it ends in an
    // ellipsis, in the narrow card on Home too.
    name_ = new NameLabel(QString(), systemFont(13, QFont::Medium), PaletteColor::ink, line);
    name_->setMaximumLines(2);
    row->addWidget(name_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    status_ = new TextLabel(QString(), systemFont(13), PaletteColor::inkMuted, line);
    row->addWidget(status_, 0, Qt::AlignVCenter);
    button_ = new SheetButton(QString(), true, false, {}, line);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (source_ != nullptr) {
            source_->fixBrowser(content_.browser);
        }
    });
    row->addWidget(button_, 0, Qt::AlignVCenter);
    column->addWidget(line);

    noteBox_ = new QWidget(this);
    auto* noteLayout = new QVBoxLayout(noteBox_);
    noteLayout->setContentsMargins(14, 0, 14, 11);
    note_ = new TextLabel(QString(), systemFont(12), PaletteColor::warning, noteBox_);
    note_->setWordWrap(true);
    noteLayout->addWidget(note_);
    column->addWidget(noteBox_);

    // Where a button too wide to stand beside the name goes: under the note.
    below_ = new QWidget(this);
    auto* belowLayout = new QHBoxLayout(below_);
    belowLayout->setContentsMargins(14, 0, 14, 11);
    belowLayout->addStretch(1);
    column->addWidget(below_);
    below_->hide();

    setContent(content);
    followLookAndLanguage(this, [this] { update(); });
}

void BrowserRow::setContent(const BrowserRowContent& content) {
    content_ = content;
    const QString name = QString::fromStdString(content.browser.name);
    static_cast<StatusDot*>(dot_)->setConnected(content.connected);
    name_->setText(name);
    status_->setText(content.status.value_or(QString()));
    status_->setVisible(content.status.has_value());
    if (content.button) {
        button_->setText(content.button->title);
        button_->setAccessibleName(content.button->title);
        button_->setEnabled(content.button->enabled);
        button_->updateGeometry();
    }
    button_->setVisible(content.button.has_value());
    note_->setText(content.note.value_or(QString()));
    noteBox_->setVisible(content.note.has_value());
    placeButton();
    // One element for assistive technology: the name and its state.
    setAccessibleName(content.status ? name + QStringLiteral(", ") + *content.status : name);
    setAccessibleDescription(content.note.value_or(QString()));
    update();
}

void BrowserRow::placeButton() {
    const QMargins margins = line_->contentsMargins();
    const int room = width() - margins.left() - margins.right() - dot_->width() - 2 * line_->spacing() -
                     QFontMetrics(name_->font()).horizontalAdvance(name_->text());
    const bool beside = !content_.button || room >= button_->sizeHint().width();
    if (beside == (button_->parentWidget() != below_)) {
        return;
    }
    if (beside) {
        below_->layout()->removeWidget(button_);
        button_->setParent(line_->parentWidget());
        line_->addWidget(button_, 0, Qt::AlignVCenter);
    } else {
        line_->removeWidget(button_);
        button_->setParent(below_);
        below_->layout()->addWidget(button_);
    }
    button_->setVisible(content_.button.has_value());
    below_->setVisible(!beside);
}

void BrowserRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButton();
}

void BrowserRow::paintEvent(QPaintEvent*) {
    if (content_.divider) {
        QPainter painter(this);
        drawRowDivider(painter, *this);
    }
}

BrowserNote::BrowserNote(bool divider, QWidget* parent) : QWidget(parent), divider_(divider) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 11, 14, 11);
    label_ = new TextLabel(QString(), systemFont(12), PaletteColor::inkMuted, this);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    followLookAndLanguage(this, [this] { update(); });
}

void BrowserNote::setText(const QString& text) {
    label_->setText(text);
    setAccessibleName(text);
}

QString BrowserNote::text() const {
    return label_->text();
}

void BrowserNote::paintEvent(QPaintEvent*) {
    if (divider_) {
        QPainter painter(this);
        drawRowDivider(painter, *this);
    }
}

BrowserRows::BrowserRows(BrowserViewSource& source, QWidget* parent)
    : QWidget(parent), source_(&source), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    noneFound_ = new BrowserNote(false, this);
    unsupported_ = new BrowserNote(true, this);
    column_->addWidget(noneFound_);
    column_->addWidget(unsupported_);
    noneFound_->hide();
    unsupported_->hide();
    connect(&source, &BrowserViewSource::changed, this, &BrowserRows::refresh);
    // The texts are looked up anew in the new language.
    followLookAndLanguage(this, [this] { refresh(); });
}

void BrowserRows::refresh() {
    if (source_ == nullptr) {
        return;
    }
    BrowserRowsContent content = BrowserRowsContent::of(source_->state());
    if (content == content_) {
        return;
    }
    bool sameBrowsers = rows_.size() == content.rows.size();
    for (std::size_t i = 0; sameBrowsers && i < rows_.size(); ++i) {
        sameBrowsers = rows_[i]->content().browser == content.rows[i].browser;
    }
    if (sameBrowsers) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            rows_[i]->setContent(content.rows[i]);
        }
    } else {
        // Later: a row's own button may be the one whose click led here.
        for (BrowserRow* row : rows_) {
            row->hide();
            column_->removeWidget(row);
            row->deleteLater();
        }
        rows_.clear();
        int index = 0;
        for (const BrowserRowContent& row : content.rows) {
            auto* widget = new BrowserRow(row, *source_, this);
            column_->insertWidget(index++, widget);
            rows_.push_back(widget);
        }
    }
    noneFound_->setText(content.noneFound.value_or(QString()));
    noneFound_->setVisible(content.noneFound.has_value());
    unsupported_->setText(content.unsupported.value_or(QString()));
    unsupported_->setVisible(content.unsupported.has_value());
    while (limitNotes_.size() > content.limits.size()) {
        BrowserNote* note = limitNotes_.back();
        limitNotes_.pop_back();
        column_->removeWidget(note);
        note->deleteLater();
    }
    while (limitNotes_.size() < content.limits.size()) {
        limitNotes_.push_back(new BrowserNote(true, this));
        column_->addWidget(limitNotes_.back());
    }
    for (std::size_t i = 0; i < limitNotes_.size(); ++i) {
        limitNotes_[i]->setText(content.limits[i]);
    }
    content_ = std::move(content);
}

} // namespace halvenmoor
