#include "Halvenmoor/places/PlaceLockForm.h"

#include <cmath>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/places/LocationNotes.h"
#include "Halvenmoor/places/PlaceMapView.h"
#include "Halvenmoor/places/PlacePicker.h"
#include "Halvenmoor/places/PlacesStore.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/RowGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

// The banner shown while location access is off: warning tint, radius 12.
class Banner : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::warningWash));
        painter.drawPath(continuousRoundedRect(QRectF(rect()), 12));
    }
};

// One place row, with the divider above every row but the first.
class PlaceRow : public QWidget {
  public:
    PlaceRow(bool first, QWidget* parent) : QWidget(parent), first_(first) { setMinimumHeight(44); }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!first_) {
            QPainter painter(this);
            drawRowDivider(painter, *this);
        }
    }

  private:
    bool first_;
};

QToolButton* symbolButton(const QString& symbol, qreal points, PaletteColor tint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(
        QIcon(symbolPixmap(symbol, QSizeF(points, points), color(tint), parent->devicePixelRatioF())));
    button->setIconSize(QSize(static_cast<int>(points), static_cast<int>(points)));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

// The button that chooses a place: its mark, its name and, while the
// computer is there, "You're here", the whole of it taking the click. A long
// name ends in an ellipsis rather than pushing the row's controls out.
class PlaceChoice : public QAbstractButton {
  public:
    PlaceChoice(const QString& name, bool selected, bool here, QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setAccessibleName(name);
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* mark = new QLabel(this);
        mark->setPixmap(symbolPixmap(
            selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), QSizeF(16, 16),
            color(selected ? PaletteColor::accent : PaletteColor::inkFaint), devicePixelRatioF()));
        layout->addWidget(mark);
        layout->addWidget(new NameLabel(name, systemFont(13, QFont::Medium), PaletteColor::ink, this));
        if (here) {
            layout->addWidget(new TextLabel(localized(QStringLiteral("You're here")),
                                            systemFont(11, QFont::Medium), PaletteColor::success, this));
        }
        layout->addStretch(1);
        for (QWidget* child : findChildren<QWidget*>()) {
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

PlaceLockForm::PlaceLockForm(PlacesStore& places, PlaceLockServices services, std::set<Uuid> placeIDs,
                             QWidget* parent)
    : QWidget(parent), places_(places), services_(std::move(services)), placeIDs_(std::move(placeIDs)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);

    banner_ = new Banner(this);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 12, 12, 12);
    bannerRow->setSpacing(12);
    auto* slash = new QLabel(banner_);
    slash->setPixmap(symbolPixmap(QStringLiteral("location.slash"), QSizeF(16, 16),
                                  color(PaletteColor::warning), devicePixelRatioF()));
    bannerRow->addWidget(slash);
    bannerText_ = new TextLabel(QString(), systemFont(13), PaletteColor::ink, banner_);
    bannerText_->setWordWrap(true);
    bannerRow->addWidget(bannerText_, 1);
    allow_ = new SheetButton(
        localized(QStringLiteral("Allow")), false, true, [this] { places_.requestAuthorization(); }, banner_);
    bannerRow->addWidget(allow_);
    column_->addWidget(banner_);

    listHolder_ = new QVBoxLayout;
    listHolder_->setContentsMargins(0, 0, 0, 0);
    column_->addLayout(listHolder_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    addHolder_ = new QVBoxLayout;
    addHolder_->setContentsMargins(0, 0, 0, 0);
    actions->addLayout(addHolder_);
    actions->addStretch(1);
    actions->addWidget(new LocationNotes(this));
    column_->addLayout(actions);

    error_ = new TextLabel(QString(), systemFont(12), PaletteColor::danger, this);
    error_->setWordWrap(true);
    column_->addWidget(error_);
    forget_ = new SheetButton(
        localized(QStringLiteral("Forget saved places")), false, true, [this] { places_.reset(); }, this);
    column_->addWidget(forget_, 0, Qt::AlignLeading);

    connect(&places_, &PlacesStore::changed, this, &PlaceLockForm::refresh);
    refresh();
    // Whether the machine is at one of the places, as of now.
    places_.locate();
}

bool PlaceLockForm::buildsLock() const {
    return !placeIDs_.empty() && places_.authorization() == LocationSource::authorized;
}

void PlaceLockForm::togglePlace(const Uuid& id) {
    if (!placeIDs_.erase(id)) {
        placeIDs_.insert(id);
    }
    emit placeIDsChanged();
    refresh();
}

void PlaceLockForm::deletePlace(const Uuid& id) {
    placeIDs_.erase(id);
    emit placeIDsChanged();
    if (services_.forgetPlace) {
        services_.forgetPlace(id);
    }
    refresh();
}

void PlaceLockForm::addPlace() {
    if (picker_) {
        return;
    }
    const QPointer<PlaceLockForm> self(this);
    picker_ = new PlacePicker(
        places_,
        [self](const Uuid& id) {
            if (self) {
                self->placeIDs_.insert(id);
                emit self->placeIDsChanged();
                self->refresh();
            }
        },
        window());
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    picker_->open();
}

void PlaceLockForm::resize(const Uuid& id, int radius) {
    // Asked again at this moment: a lock that began since the row was drawn
    // holds the place, and a smaller circle would loosen it.
    if (services_.locks != nullptr && services_.locks->isPlaceHeld(id)) {
        refresh();
        return;
    }
    places_.setRadius(id, PlacePicker::steppedRadius(radius));
}

void PlaceLockForm::showOnMap(const Uuid& id) {
    const auto& places = places_.places();
    const auto place =
        std::find_if(places.begin(), places.end(), [&](const Place& each) { return each.id == id; });
    if (place == places.end()) {
        return;
    }
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* map = new PlaceMapView(popup);
    map->setFixedSize(360, 260);
    layout->addWidget(map);
    map->showRegion({place->latitude, place->longitude}, 3.2 * place->radius);
    map->setCircles({{{place->latitude, place->longitude}, place->radius, true}});
    map->setPin(PlaceMapView::Coordinate{place->latitude, place->longitude},
                QString::fromStdString(place->name));
    const auto showUser = [this, map] {
        if (const auto& location = places_.location()) {
            map->setUserLocation(PlaceMapView::Coordinate{location->latitude, location->longitude},
                                 location->accuracy);
        }
    };
    showUser();
    connect(&places_, &PlacesStore::locationChanged, map, showUser);
    placeMap_ = map;
    places_.locate();
    popup->adjustSize();
    if (QWidget* anchor = row(id)) {
        popup->move(anchor->mapToGlobal(QPoint(anchor->width() - 360, anchor->height())));
    }
    popup->show();
}

QWidget* PlaceLockForm::row(const Uuid& id) const {
    for (const auto& [rowID, widget] : rows_) {
        if (rowID == id) {
            return widget;
        }
    }
    return nullptr;
}

QWidget* PlaceLockForm::makeRow(const Place& place, bool first) {
    const Uuid id = place.id;
    const QString name = QString::fromStdString(place.name);
    const bool selected = placeIDs_.contains(id);
    const bool locked = services_.locks != nullptr && services_.locks->isPlaceHeld(id);
    const auto& inside = places_.presence().inside;
    const bool here = inside && inside->contains(id);

    auto* row = new PlaceRow(first, list_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(12);

    auto* select = new PlaceChoice(name, selected, here, row);
    connect(select, &QAbstractButton::clicked, this, [this, id] { togglePlace(id); });
    layout->addWidget(select, 1);

    auto* map = symbolButton(QStringLiteral("map"), 13, PaletteColor::inkMuted, row);
    map->setToolTip(localized(QStringLiteral("Show on map")));
    map->setAccessibleName(localized(QStringLiteral("Show %@ on map"), {name}));
    connect(map, &QToolButton::clicked, this, [this, id] { showOnMap(id); });
    layout->addWidget(map);

    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(static_cast<int>(Place::radiusRange.lowerBound),
                     static_cast<int>(Place::radiusRange.upperBound));
    slider->setFixedWidth(100);
    slider->setValue(static_cast<int>(place.radius));
    slider->setEnabled(!locked);
    slider->setAccessibleName(localized(QStringLiteral("Size of %@"), {name}));
    // Stored when the drag ends, in steps of 50 m.
    connect(slider, &QSlider::sliderReleased, this, [this, id, slider] { resize(id, slider->value()); });
    connect(slider, &QSlider::actionTriggered, this, [this, id, slider](int action) {
        if (action != QAbstractSlider::SliderMove) {
            QMetaObject::invokeMethod(
                this, [this, id, slider] { resize(id, slider->value()); }, Qt::QueuedConnection);
        }
    });
    layout->addWidget(slider);

    auto* metres =
        new TextLabel(localized(QStringLiteral("%lld metres"), {static_cast<long long>(place.radius)}),
                      monospacedDigitFont(13, QFont::Medium), PaletteColor::ink, row);
    metres->setMinimumWidth(52);
    metres->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    layout->addWidget(metres);

    auto* trash = symbolButton(QStringLiteral("trash"), 12, PaletteColor::inkFaint, row);
    trash->setEnabled(!locked);
    trash->setAccessibleName(localized(QStringLiteral("Delete %@"), {name}));
    connect(trash, &QToolButton::clicked, this, [this, id] { deletePlace(id); });
    layout->addWidget(trash);
    return row;
}

void PlaceLockForm::refresh() {
    const bool service = places_.locationServiceAvailable();
    banner_->setVisible(!service || places_.authorization() != LocationSource::authorized);
    bannerText_->setText(service ? localized(QStringLiteral("Location access is off."))
                                 : localized(QStringLiteral("This computer has no location service, so "
                                                            "location locks can't work here. On Debian, "
                                                            "install the %@ package."),
                                             {places_.locationServicePackage()}));
    allow_->setVisible(service);

    if (list_ != nullptr) {
        listHolder_->removeWidget(list_);
        list_->deleteLater();
        list_ = nullptr;
    }
    rows_.clear();
    const auto& places = places_.places();
    if (!places.empty()) {
        list_ = new RowGroup(this);
        bool first = true;
        for (const Place& place : places) {
            QWidget* row = makeRow(place, first);
            list_->addRow(row);
            rows_.emplace_back(place.id, row);
            first = false;
        }
        listHolder_->addWidget(list_);
    }

    if (add_ != nullptr) {
        addHolder_->removeWidget(add_);
        add_->deleteLater();
    }
    // Prominent while there is nothing to choose from.
    add_ = new SheetButton(
        localized(QStringLiteral("Add a place")), places.empty(), true, [this] { addPlace(); }, this);
    addHolder_->addWidget(add_);

    error_->setVisible(places_.error().has_value());
    error_->setText(places_.error().value_or(QString()));
    forget_->setVisible(places_.unreadable() && places_.presence().placesUnreadable);
}

} // namespace halvenmoor
