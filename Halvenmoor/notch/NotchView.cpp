#include "Halvenmoor/notch/NotchView.h"

#include <cmath>

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/notch/IslandContents.h"
#include "Halvenmoor/notch/IslandMotion.h"
#include "Halvenmoor/notch/IslandShapes.h"
#include "Halvenmoor/notch/IslandWidgets.h"
#include "Halvenmoor/notch/NotchModel.h"
#include "Halvenmoor/notch/NotchSettings.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/Verse.h"
#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor {

namespace {

// The wing beside the notch in a compact row.
constexpr int wingWidth = 78;

template <class Value> Value ask(const std::function<Value()>& read, Value fallback = {}) {
    return read ? read() : fallback;
}

QWidget* fixedBox(int width, int height, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setFixedSize(width, height);
    return box;
}

IslandText* line(const CardLine& card, QWidget* parent) {
    using Style = CardLine::Style;
    struct Look {
        QFont font;
        IslandInk ink;
        int lines;
    };
    const Look look = [&]() -> Look {
        switch (card.style) {
        case Style::title:
            return {systemFont(13, QFont::DemiBold), IslandInk::text, 1};
        case Style::pairTitle:
            return {systemFont(13, QFont::DemiBold), IslandInk::text, 2};
        case Style::detail:
            return {systemFont(11), IslandInk::secondary, 2};
        case Style::detailLine:
            return {systemFont(11), IslandInk::secondary, 1};
        case Style::caption:
            return {systemFont(11, QFont::Medium), IslandInk::secondary, 1};
        case Style::struck:
            return {systemFont(13, QFont::DemiBold), IslandInk::text, 1};
        case Style::streak:
            return {systemFont(11, QFont::Medium), IslandInk::accent, 1};
        }
        return {systemFont(13), IslandInk::text, 1};
    }();
    auto* text = new IslandText(look.font, look.ink, look.lines, parent);
    text->setText(card.text);
    text->setStruck(card.style == Style::struck);
    return text;
}

// A card's column under the notch: the notch's height clear at the top,
// its row below it.
QVBoxLayout* cardColumn(QWidget* card, const NotchGeometry& geometry, int bottom = 8) {
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, static_cast<int>(std::lround(geometry.height)), 16, bottom);
    column->setSpacing(0);
    return column;
}

// The row a pass card and a closing card share: a ring, the title over the
// detail, and a countdown at its end. The caller adds what follows the
// countdown, then the row to its column.
struct CountdownRow {
    QHBoxLayout* row;
    IslandRing* ring;
    IslandText* title;
    IslandText* detail;
    IslandCountdown* clock;
};

CountdownRow countdownRow(const QString& title, const QString& detail, QWidget* card) {
    CountdownRow made{new QHBoxLayout, new IslandRing(22, card),
                      line({title, CardLine::Style::pairTitle}, card),
                      line({detail, CardLine::Style::detail}, card), new IslandCountdown(20, card)};
    made.row->setSpacing(12);
    made.row->addWidget(made.ring, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addStretch(1);
    lines->addWidget(made.title);
    lines->addWidget(made.detail);
    lines->addStretch(1);
    made.row->addLayout(lines, 1);
    made.row->addWidget(made.clock, 0, Qt::AlignVCenter);
    return made;
}

// A content while it moves: drawn faded, scaled about the island's top
// centre, shaken aside with the island and cut to the island as drawn, all
// in the content's own coordinates.
class MovingContent : public QGraphicsEffect {
  public:
    explicit MovingContent(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

    void setState(ContentLook look, QPointF anchor, QRectF clip, qreal shift) {
        look_ = look;
        anchor_ = anchor;
        clip_ = clip;
        shift_ = shift;
        update();
    }

  protected:
    void draw(QPainter* painter) override {
        if (look_.opacity <= 0) {
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * look_.opacity);
        painter->setClipRect(clip_, Qt::IntersectClip);
        painter->translate(anchor_.x() + shift_, anchor_.y());
        painter->scale(look_.scale, look_.scale);
        painter->translate(-anchor_);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

  private:
    ContentLook look_;
    QPointF anchor_;
    QRectF clip_;
    qreal shift_ = 0;
};

// Where a moving content is drawn: `look`, with the island drawn at `island`
// (in the view's coordinates) and shaken by `shift`.
void placeMoving(QWidget* content, ContentLook look, const QRectF& island, const QRectF& resting,
                 qreal shift) {
    auto* effect = dynamic_cast<MovingContent*>(content->graphicsEffect());
    if (effect == nullptr) {
        effect = new MovingContent(content);
        content->setGraphicsEffect(effect);
    }
    const QPointF origin = content->pos();
    // The island's top centre at rest, about which the content scales.
    const QPointF anchor(resting.center().x() - origin.x(), resting.top() - origin.y());
    effect->setState(look, anchor, island.translated(-origin), shift);
}

} // namespace

NotchView::NotchView(NotchGeometry geometry, NotchViewServices services, std::function<void(QSizeF)> onSize,
                     QWidget* parent)
    : QWidget(parent), geometry_(geometry), services_(std::move(services)), onSize_(std::move(onSize)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The wings keep their sides in Arabic too.
    setLayoutDirection(Qt::LeftToRight);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Halven Moor"));
    clock_.start();
    // About once per display frame, while something moves.
    frames_.setInterval(16);
    frames_.setTimerType(Qt::PreciseTimer);
    connect(&frames_, &QTimer::timeout, this, &NotchView::advance);
    pulse_ = services_.model->pulse();
    auto again = [this] { refresh(); };
    connect(services_.model, &NotchModel::pulseChanged, this,
            [this] { pulseChangedTo(services_.model->pulse()); });
    connect(services_.model, &NotchModel::pulseChanged, this, again);
    connect(services_.model, &NotchModel::hoveringChanged, this, again);
    connect(services_.model, &NotchModel::isStartingChanged, this, again);
    connect(services_.settings, &NotchSettings::changed, this, again);
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, [this] {
        contentID_.clear(); // the texts are looked up again
        refresh();
    });
    if (services_.follow) {
        services_.follow(this, again);
    }
    // A button let go anywhere in the island's window: the island may have
    // shrunk away from the pointer while it was held, which no leave tells.
    qApp->installEventFilter(this);
    refresh();
}

Date NotchView::now() const {
    const Date wall = Date::now();
    if (!services_.monitorNow) {
        return wall;
    }
    const Date monitor = services_.monitorNow();
    return wall < monitor ? monitor : wall;
}

QRectF NotchView::islandRect() const {
    const QSizeF size = size_.width() < 0 ? QSizeF() : size_;
    return {(width() - size.width()) / 2, 0, size.width(), size.height()};
}

double NotchView::motionTime() const {
    return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
}

double NotchView::frameTime() const {
    return frames_.isActive() ? frameTime_ : motionTime();
}

QPainterPath NotchView::drawnOutline() const {
    const IslandFrame frame = morph_.at(frameTime());
    if (frame.width <= 0 || frame.height <= 0 || frame.opacity <= 0) {
        return {};
    }
    return IslandShapes::notch(drawnIslandRect(), geometry_.height * 0.25, frame.bottomRadius);
}

QRectF NotchView::drawnIslandRect() const {
    const double t = frameTime();
    const IslandFrame frame = morph_.at(t);
    return {(width() - frame.width) / 2 + shake_.offsetAt(t), 0, frame.width, frame.height};
}

void NotchView::pulseChangedTo(const std::optional<NotchPulse>& pulse) {
    const bool blocked = pulse && pulse->is<NotchPulse::Blocked>() && pulse != pulse_;
    pulse_ = pulse;
    if (blocked && animationsEnabled() && isVisible()) {
        shake_.add(motionTime());
        animate();
    }
}

void NotchView::animate() {
    if (!animationsEnabled() || !isVisible()) {
        settle();
        return;
    }
    if (!frames_.isActive()) {
        frames_.start();
    }
    advance();
}

void NotchView::advance() {
    // The island and its contents are drawn at this one time until the next
    // frame, so the contents never lag the outline that cuts them.
    frameTime_ = motionTime();
    const double t = frameTime_;
    const QRectF island = drawnIslandRect();
    const QRectF resting = islandRect();
    const qreal shift = shake_.offsetAt(t);
    for (auto each = leaving_.begin(); each != leaving_.end();) {
        if (!each->widget || each->fade.settledAt(t)) {
            if (each->widget) {
                each->widget->hide();
                each->widget->deleteLater();
            }
            each = leaving_.erase(each);
            continue;
        }
        placeMoving(each->widget, each->fade.lookAt(t), island, resting, shift);
        ++each;
    }
    const bool moving =
        !morph_.settledAt(t) || !shake_.settledAt(t) || !fade_.settledAt(t) || !leaving_.empty();
    if (content_) {
        if (moving) {
            placeMoving(content_, fade_.lookAt(t), island, resting, shift);
        } else {
            content_->setGraphicsEffect(nullptr);
        }
    }
    if (!moving) {
        frames_.stop();
        setExtent(size_);
    }
    update();
    emit outlineChanged();
}

void NotchView::settle() {
    frames_.stop();
    const double t = motionTime();
    morph_.follow(morph_.requested(), t, false);
    shake_ = IslandShake();
    fade_ = ContentFade();
    for (Leaving& each : leaving_) {
        if (each.widget) {
            each.widget->hide();
            each.widget->deleteLater();
        }
    }
    leaving_.clear();
    emit outlineChanged();
    if (content_) {
        content_->setGraphicsEffect(nullptr);
    }
    setExtent(size_);
    update();
}

void NotchView::setExtent(QSizeF extent) {
    extent = extent.expandedTo(QSizeF(0, 0));
    if (extent != extent_) {
        extent_ = extent;
        emit extentChanged();
    }
}

NotchModeInputs NotchView::inputs() {
    NotchModeInputs in;
    closing_ = ask(services_.closing);
    in.closing = closing_.empty() ? nullptr : &closing_;
    in.pass = services_.pass ? services_.pass(now()) : std::nullopt;
    in.pulse = services_.model->pulse();
    in.hovering = services_.model->hovering();
    in.sessionActive = ask(services_.session).has_value();
    in.geometry = geometry_;
    in.onAnyDisplay = services_.settings->onAnyDisplay();
    in.idleQuickStart = services_.settings->idleQuickStart();
    return in;
}

CompactRow NotchView::rowFor(NotchMode::Kind kind) const {
    switch (kind) {
    case NotchMode::Kind::session: {
        const double remaining = ask(services_.remaining, 0.0);
        const bool urgent = NotchModes::isUrgent(ask(services_.session).has_value(), remaining);
        return IslandContents::sessionRow(ask(services_.progress, 0.0), remaining, urgent);
    }
    case NotchMode::Kind::closing:
        return IslandContents::closingRow(NotchModes::closingCandidate(ask(services_.closing)));
    case NotchMode::Kind::pass:
        return IslandContents::passRow(services_.pass ? services_.pass(now()) : std::nullopt, now());
    default:
        return {};
    }
}

void NotchView::refresh() {
    if (quiet_) {
        return;
    }
    const NotchModeInputs in = inputs();
    const NotchMode previous = mode_;
    mode_ = NotchModes::choose(in);
    const QSizeF size = NotchModes::islandSize(mode_, geometry_, AppLanguage::shared().isArabic());
    const double t = motionTime();
    // Only a change of mode moves the island, and only once it is on screen.
    const bool animate = placed_ && mode_ != previous && animationsEnabled() && isVisible();
    const IslandFrame resting = restingFrame(size.width(), size.height(), mode_.isCompact(),
                                             mode_.kind == NotchMode::Kind::hidden, geometry_.height);
    if (!placed_ || resting != morph_.requested()) {
        const QSizeF from(morph_.at(t).width, morph_.at(t).height);
        morph_.follow(resting, t, animate);
        if (animate) {
            setExtent(extent_.expandedTo(from).expandedTo(size));
        }
    }
    placed_ = true;
    if (mode_.id() != contentID_ || !content_) {
        contentID_ = mode_.id();
        update_ = nullptr;
        if (content_ && animate) {
            // It fades out from wherever its own fade had got to, under
            // the new one and out of the pointer's way.
            content_->setAttribute(Qt::WA_TransparentForMouseEvents);
            leaving_.push_back({content_, ContentFade(fade_.presenceAt(t), 0, t)});
        } else if (content_) {
            // Later, not now: the old contents may be the target of the
            // event being delivered (the pointer entering them expands the
            // island).
            content_->hide();
            content_->deleteLater();
        }
        content_ = build(mode_);
        fade_ = animate && content_ ? ContentFade(0, 1, t) : ContentFade();
    } else if (mode_.kind == NotchMode::Kind::pulse && mode_.pulse != previous.pulse) {
        // A pulse of the same identity: the card changes in place.
        content_->hide();
        content_->deleteLater();
        content_ = build(mode_);
    } else if (update_) {
        update_();
    }
    if (size != size_) {
        size_ = size;
        if (onSize_) {
            onSize_(size_);
        }
    }
    if (content_) {
        content_->setGeometry(islandRect().toAlignedRect());
        content_->raise();
        content_->show();
    }
    if (animate || frames_.isActive()) {
        this->animate();
    } else {
        setExtent(size_);
        // The island itself is drawn again only when its outline changes;
        // the contents redraw what of them changes.
        const IslandFrame frame = morph_.at(t);
        if (frame != painted_) {
            painted_ = frame;
            update();
            emit outlineChanged();
        }
    }
}

QWidget* NotchView::build(const NotchMode& mode) {
    using Kind = NotchMode::Kind;
    switch (mode.kind) {
    case Kind::session:
    case Kind::closing:
    case Kind::pass:
        return compactRow();
    case Kind::pulse:
        return mode.pulse ? pulseCard(*mode.pulse) : nullptr;
    case Kind::sessionExpanded:
        return sessionCard();
    case Kind::passExpanded:
        return passCard();
    case Kind::closingExpanded:
        return closingCard();
    case Kind::idleExpanded:
        return idleCard();
    case Kind::hidden:
    case Kind::idle:
        return nullptr;
    }
    return nullptr;
}

QWidget* NotchView::compactRow() {
    const int height = static_cast<int>(std::lround(geometry_.height));
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* left = fixedBox(wingWidth, height, row);
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 8, 0);
    leftLayout->addStretch(1);
    auto* ring = new IslandRing(geometry_.height * 0.42, left);
    leftLayout->addWidget(ring, 0, Qt::AlignVCenter);
    auto* right = fixedBox(wingWidth, height, row);
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(8, 0, 0, 0);
    auto* clock = new IslandCountdown(11, right);
    rightLayout->addWidget(clock, 0, Qt::AlignVCenter);
    rightLayout->addStretch(1);
    layout->addWidget(left);
    layout->addWidget(fixedBox(static_cast<int>(std::lround(geometry_.width)), height, row));
    layout->addWidget(right);
    const NotchMode::Kind kind = mode_.kind;
    update_ = [this, kind, ring, clock] {
        const CompactRow values = rowFor(kind);
        // A wing without data shows only its spacer.
        ring->setVisible(values.ring.has_value());
        clock->setVisible(values.clock.has_value());
        if (values.ring) {
            ring->setValue(*values.ring);
        }
        if (values.clock) {
            clock->setValue(*values.clock);
        }
    };
    update_();
    return row;
}

QWidget* NotchView::pulseCard(const NotchPulse& pulse) {
    const PulseCard card = IslandContents::pulseCard(pulse);
    auto* widget = new QWidget(this);
    // The notch's height clear at the top, the row below it.
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(16, static_cast<int>(std::lround(geometry_.height)), 16, 4);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    switch (card.mark) {
    case PulseCard::Mark::symbol:
        row->addWidget(new IslandSymbol(card.symbol, 16, card.ink, {24, 24}, widget), 0, Qt::AlignVCenter);
        break;
    case PulseCard::Mark::checkmark:
        row->addWidget(new IslandCheckmark(widget), 0, Qt::AlignVCenter);
        break;
    case PulseCard::Mark::spinner:
        row->addWidget(new IslandSpinner(widget), 0, Qt::AlignVCenter);
        break;
    }
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addStretch(1);
    for (const CardLine& each : card.lines) {
        lines->addWidget(line(each, widget));
    }
    lines->addStretch(1);
    row->addLayout(lines, 1);
    if (card.button) {
        row->addSpacing(8);
        const auto* offer = pulse.get<NotchPulse::Offer>();
        const Uuid block = offer ? offer->offer.blockID : Uuid();
        auto* model = services_.model;
        auto open = services_.openBlock;
        row->addWidget(new IslandButton(
                           *card.button, true,
                           [model, open, block] {
                               model->dismissPulse();
                               if (open) {
                                   open(block);
                               }
                           },
                           widget),
                       0, Qt::AlignVCenter);
    }
    column->addLayout(row, 1);
    return widget;
}

namespace {

// The verse under the bar: the Arabic up to two lines, shrinking to 0.7 of
// its size before it is cut; the English below it (not in Arabic); the
// source under both.
QWidget* verseBlock(const SessionCard& card, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!card.verse) {
        return block;
    }
    auto* arabic = new IslandText(systemFont(15), IslandInk::text, 2, block);
    arabic->setMinimumScale(0.7);
    arabic->setText(QString::fromStdString(card.verse->arabic));
    arabic->setTextDirection(Qt::RightToLeft);
    arabic->setAlignment(Qt::AlignRight | Qt::AlignTop);
    column->addWidget(arabic);
    if (card.englishLine) {
        auto* english = new IslandText(systemFont(11), IslandInk::secondary, 2, block);
        // The longest translations take a third line, small, rather than
        // lose their end.
        english->setMinimumScale(0.7);
        english->setOverflowLines(1);
        english->setText(QString::fromStdString(card.verse->english));
        english->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(english);
    }
    auto* source = new IslandText(systemFont(10, QFont::Medium), IslandInk::faint, 1, block);
    source->setText(card.verseSource);
    source->setAlignment((card.sourceTrailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    column->addWidget(source);
    column->addStretch(1);
    return block;
}

// A new verse comes in from the bottom edge, fading in, while the one it
// replaces fades out; with reduced motion it takes the old one's place.
void slideIn(QWidget* incoming, QWidget* old) {
    if (old == nullptr || !animationsEnabled() || !incoming->isVisible()) {
        delete old;
        return;
    }
    auto* fadeIn = new QGraphicsOpacityEffect(incoming);
    fadeIn->setOpacity(0);
    incoming->setGraphicsEffect(fadeIn);
    auto* fadeOut = new QGraphicsOpacityEffect(old);
    old->setGraphicsEffect(fadeOut);
    auto* motion = new QVariantAnimation(incoming);
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    motion->setDuration(400);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    motion->setEasingCurve(easeOut);
    QPointer<QWidget> leaving = old;
    QObject::connect(motion, &QVariantAnimation::valueChanged, incoming,
                     [incoming, fadeIn, fadeOut, leaving](const QVariant& value) {
                         const qreal done = value.toReal();
                         fadeIn->setOpacity(done);
                         incoming->move(0, static_cast<int>(std::lround((1 - done) * incoming->height())));
                         if (leaving) {
                             fadeOut->setOpacity(1 - done);
                         }
                     });
    QObject::connect(motion, &QVariantAnimation::finished, incoming, [incoming, leaving] {
        delete leaving.data();
        incoming->setGraphicsEffect(nullptr);
        incoming->move(0, 0);
    });
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

// What was blocked in this session: nothing yet, or the count and the
// newest entry's name.
QWidget* blockedSummary(const BlockedSummary& summary, QWidget* parent) {
    if (summary.count == 0) {
        auto* nothing = new IslandText(systemFont(11, QFont::Medium), IslandInk::faint, 1, parent);
        nothing->setText(summary.label);
        return nothing;
    }
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(
        new IslandSymbol(QStringLiteral("hand.raised.fill"), 10, IslandInk::secondary, {12, 12}, row), 0,
        Qt::AlignVCenter);
    auto* count = new IslandText(systemFont(11, QFont::Medium), IslandInk::secondary, 1, row);
    count->setText(summary.label);
    layout->addWidget(count, 0, Qt::AlignVCenter);
    auto* dot = new IslandText(systemFont(11), IslandInk::faint, 1, row);
    dot->setText(QStringLiteral("·"));
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    auto* newest = new IslandText(systemFont(11), IslandInk::faint, 1, row);
    newest->setText(summary.newest);
    layout->addWidget(newest, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

QWidget* NotchView::sessionCard() {
    const auto session = ask(services_.session);
    const bool arabic = AppLanguage::shared().isArabic();
    const double remaining = ask(services_.remaining, 0.0);
    const SessionCard card =
        IslandContents::sessionCard(session, ask(services_.blocked), ask(services_.progress, 0.0), remaining,
                                    IslandContents::verseAt(now(), Verses::all()), arabic);
    const bool urgent = NotchModes::isUrgent(session.has_value(), remaining);
    auto* widget = new QWidget(this);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(12);

    // The header straddles the notch: ring, name and tier left of it, the
    // clock and the session's length right of it.
    const int notchHeight = static_cast<int>(std::lround(geometry_.height));
    auto* header = new QWidget(widget);
    header->setFixedHeight(notchHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    auto* left = new QHBoxLayout;
    left->setSpacing(8);
    auto* ring = new IslandRing(16, header);
    left->addWidget(ring, 0, Qt::AlignVCenter);
    auto* name = line({card.blockName, CardLine::Style::title}, header);
    // Beside the ring and the tier, a longer name shrinks a little first.
    name->setMinimumScale(0.75);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    left->addWidget(name, 0, Qt::AlignVCenter);
    if (card.tier) {
        left->addWidget(new IslandTierTag(*card.tier, header), 0, Qt::AlignVCenter);
    }
    left->addStretch(1);
    headerRow->addLayout(left, 1);
    headerRow->addSpacing(static_cast<int>(std::lround(geometry_.width)));
    auto* right = new QHBoxLayout;
    right->setSpacing(4);
    right->addStretch(1);
    auto* clock = new IslandCountdown(20, header);
    right->addWidget(clock, 0, Qt::AlignVCenter);
    auto* length = new IslandText(systemFont(11, QFont::Medium), IslandInk::secondary, 1, header);
    length->setText(card.length);
    // On the clock's baseline.
    const QFontMetricsF big(monospacedDigitFont(20, QFont::Medium));
    const QFontMetricsF small(systemFont(11, QFont::Medium));
    length->setBaselineShift(static_cast<int>(
        std::lround(((big.ascent() - big.descent()) - (small.ascent() - small.descent())) / 2)));
    right->addWidget(length, 0, Qt::AlignVCenter);
    headerRow->addLayout(right, 1);
    column->addWidget(header);

    auto* bar = new IslandBar(widget);
    column->addWidget(bar);

    auto* verses = new QWidget(widget);
    auto* verseLayout = new QStackedLayout(verses);
    verseLayout->setStackingMode(QStackedLayout::StackAll);
    auto* verse = verseBlock(card, verses);
    verseLayout->addWidget(verse);
    column->addWidget(verses, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(blockedSummary(card.blocked, widget), 0, Qt::AlignVCenter);
    footer->addStretch(1);
    if (card.hold) {
        auto* model = services_.model;
        footer->addWidget(new IslandHold(
                              30, [model] { model->endSession(); }, widget),
                          0, Qt::AlignVCenter);
    }
    footer->addWidget(
        new IslandButton(localized(QStringLiteral("Open Halven Moor")), false, services_.showApp, widget), 0,
        Qt::AlignVCenter);
    column->addLayout(footer);

    const QString shownSource = card.verse ? QString::fromStdString(card.verse->source) : QString();
    update_ = [this, clock, ring, bar, verses, verseLayout, shown = shownSource]() mutable {
        const auto running = ask(services_.session);
        const double left = ask(services_.remaining, 0.0);
        const bool urgent = NotchModes::isUrgent(running.has_value(), left);
        const double progress = ask(services_.progress, 0.0);
        clock->setValue(ClockValue{left, urgent});
        ring->setValue(RingValue{clamp01(progress), urgent});
        bar->setProgress(progress);
        // Every five minutes the next verse slides in from below.
        const auto verse = IslandContents::verseAt(now(), Verses::all());
        const QString source = verse ? QString::fromStdString(verse->source) : QString();
        if (source == shown) {
            return;
        }
        shown = source;
        const SessionCard next = IslandContents::sessionCard(running, ask(services_.blocked), progress, left,
                                                             verse, AppLanguage::shared().isArabic());
        QWidget* old = verseLayout->count() > 0 ? verseLayout->widget(verseLayout->count() - 1) : nullptr;
        QWidget* incoming = verseBlock(next, verses);
        verseLayout->addWidget(incoming);
        slideIn(incoming, old);
    };
    clock->setValue(ClockValue{remaining, urgent});
    ring->setValue(RingValue{card.progress, urgent});
    bar->setProgress(card.progress);
    return widget;
}

QWidget* NotchView::passCard() {
    auto* widget = new QWidget(this);
    const auto card = IslandContents::passCard(services_.pass ? services_.pass(now()) : std::nullopt, now());
    if (!card) {
        return widget;
    }
    auto* column = cardColumn(widget, geometry_);
    const CountdownRow made = countdownRow(card->title, card->detail, widget);
    column->addLayout(made.row, 1);
    update_ = [this, ring = made.ring, clock = made.clock] {
        const Date at = now();
        if (const auto values =
                IslandContents::passCard(services_.pass ? services_.pass(at) : std::nullopt, at)) {
            ring->setValue(values->ring);
            clock->setValue(values->clock);
        }
    };
    update_();
    return widget;
}

QWidget* NotchView::closingCard() {
    auto* widget = new QWidget(this);
    const auto card = IslandContents::closingCard(NotchModes::closingCandidate(ask(services_.closing)),
                                                  ask(services_.connecting));
    if (!card) {
        return widget;
    }
    auto* column = cardColumn(widget, geometry_);
    const CountdownRow made = countdownRow(card->title, card->detail, widget);
    auto* row = made.row;
    if (card->button) {
        auto connect = services_.connect;
        const Browser browser = card->browser;
        row->addWidget(new IslandButton(
                           *card->button, true,
                           [connect, browser] {
                               if (connect) {
                                   connect(browser);
                               }
                           },
                           widget),
                       0, Qt::AlignVCenter);
    }
    column->addLayout(row, 1);
    update_ = [this, ring = made.ring, clock = made.clock, title = made.title, detail = made.detail] {
        const auto values = IslandContents::closingCard(NotchModes::closingCandidate(ask(services_.closing)),
                                                        ask(services_.connecting));
        if (!values) {
            return;
        }
        ring->setValue(RingValue{values->ring, true});
        clock->setValue(ClockValue{static_cast<double>(values->seconds), true});
        title->setText(values->title);
        detail->setText(values->detail);
    };
    update_();
    return widget;
}

QWidget* NotchView::idleCard() {
    // Only a camera notch has an idle island, and no Linux screen reports one.
    auto* widget = new QWidget(this);
    const IdleCard card =
        IslandContents::idleCard(services_.model->quickStart(), true, services_.model->isStarting(), 0, 0);
    auto* column = cardColumn(widget, geometry_, 12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(
        new IslandSymbol(QStringLiteral("moon.stars.fill"), 18, IslandInk::secondary, {22, 22}, widget), 0,
        Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addStretch(1);
    lines->addWidget(line({card.title, CardLine::Style::title}, widget));
    lines->addWidget(line({card.detail, CardLine::Style::detailLine}, widget));
    lines->addStretch(1);
    row->addLayout(lines, 1);
    row->addSpacing(8);
    auto* model = services_.model;
    auto show = services_.showApp;
    const auto quick = model->quickStart();
    const bool start = card.start;
    row->addWidget(new IslandButton(
                       card.button, start,
                       [model, show, quick, start] {
                           if (start && quick) {
                               model->startQuickStart(*quick);
                           } else if (show) {
                               show();
                           }
                       },
                       widget),
                   0, Qt::AlignVCenter);
    column->addSpacing(8);
    column->addLayout(row, 1);
    return widget;
}

void NotchView::paintEvent(QPaintEvent* event) {
    const double t = frameTime();
    const IslandFrame frame = morph_.at(t);
    painted_ = frame;
    if (frame.width <= 0 || frame.height <= 0 || frame.opacity <= 0) {
        return;
    }
    QPainter painter(this);
    // A clock or a ring drawn again inside the island, clear of its bottom
    // corners (its flares lie above its rectangle), needs only black under
    // it: no path is filled for it.
    const QRectF drawn = drawnIslandRect();
    const QRectF dirty(event->region().boundingRect());
    const bool inside = drawn.adjusted(frame.bottomRadius, 0, -frame.bottomRadius, 0).contains(dirty) ||
                        drawn.adjusted(0, 0, 0, -frame.bottomRadius).contains(dirty);
    if (frame.opacity >= 1 && inside) {
        for (const QRect& part : event->region()) {
            painter.fillRect(part, Qt::black);
        }
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(frame.opacity);
    const qreal h = geometry_.height;
    const QRectF island = drawnIslandRect();
    if (frame.shadow > 0) {
        // The expanded island's soft shadow, fading with the island's
        // change to and from its compact form.
        const int alpha = static_cast<int>(std::lround(10 * frame.shadow / 0.4));
        for (int step = 1; step <= 6; ++step) {
            painter.fillPath(IslandShapes::notch(island.adjusted(-step, 0, step, 6 + step), h * 0.25,
                                                 frame.bottomRadius + step),
                             QColor(0, 0, 0, alpha));
        }
    }
    painter.fillPath(IslandShapes::notch(island, h * 0.25, frame.bottomRadius), Qt::black);
}

void NotchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The island hangs from the top centre, wherever that now is.
    if (content_) {
        content_->setGeometry(islandRect().toAlignedRect());
    }
}

void NotchView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing moves unseen: shown again, it is at rest.
    settle();
    // Put away with the pointer on it (a button held, so no leave came):
    // it comes back unhovered. Not rebuilt now, in the middle of being put
    // away (perhaps for good), but at the next turn of the loop.
    if (services_.model->hovering()) {
        quiet_ = true;
        services_.model->setHovering(false);
        quiet_ = false;
        QTimer::singleShot(0, this, &NotchView::refresh);
    }
}

bool NotchView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && services_.model->hovering() &&
        watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget)) {
            const QPointF at = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition());
            if (!NotchPlacement::liveRect(QSizeF(size()), size_).contains(at)) {
                services_.model->setHovering(false);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NotchView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    services_.model->setHovering(true);
}

void NotchView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    services_.model->setHovering(false);
}

void NotchView::mousePressEvent(QMouseEvent* event) {
    // A tap takes a pulse away early; an offer waits for its button.
    if (mode_.kind == NotchMode::Kind::pulse && mode_.pulse && !mode_.pulse->is<NotchPulse::Offer>() &&
        islandRect().contains(event->position())) {
        services_.model->dismissPulse();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace halvenmoor
