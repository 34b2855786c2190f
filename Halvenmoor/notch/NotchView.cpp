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

using IslandCards::ask;

namespace {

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
        if (content_ && animate) {
            // It fades out from wherever its own fade had got to, under
            // the new one and out of the pointer's way.
            content_->setAttribute(Qt::WA_TransparentForMouseEvents);
            leaving_.push_back({content_.data(), ContentFade(fade_.presenceAt(t), 0, t)});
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
    } else if (content_) {
        content_->refresh();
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

IslandCard* NotchView::build(const NotchMode& mode) {
    using Kind = NotchMode::Kind;
    const IslandCardContext context{&services_, geometry_, [this] { return now(); }};
    switch (mode.kind) {
    case Kind::session:
    case Kind::closing:
    case Kind::pass:
        return IslandCards::compactRow(context, mode.kind, this);
    case Kind::pulse:
        return mode.pulse ? IslandCards::pulse(context, *mode.pulse, this) : nullptr;
    case Kind::sessionExpanded:
        return IslandCards::session(context, this);
    case Kind::passExpanded:
        return IslandCards::pass(context, this);
    case Kind::closingExpanded:
        return IslandCards::closing(context, this);
    case Kind::idleExpanded:
        return IslandCards::idle(context, this);
    case Kind::hidden:
    case Kind::idle:
        return nullptr;
    }
    return nullptr;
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
