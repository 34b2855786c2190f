#include "Halvenmoor/places/PlacePicker.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/places/PlacesStore.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetHeader.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/model/Place.h"
#include "HalvenmoorCore/model/TypedCoordinate.h"

namespace halvenmoor {

namespace {

// What the coordinate field shows and its refusal gives as an example.
constexpr const char* exampleCoordinate = "48.85837, 2.29448";

} // namespace

PlacePicker::PlacePicker(PlacesStore& places, std::function<void(const Uuid&)> onSave, QWidget* parent)
    : QDialog(parent), places_(places), onSave_(std::move(onSave)) {
    setModal(true);
    setFixedWidth(660);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new SheetHeader(
        localized(QStringLiteral("Click the map to drop a pin")), localized(QStringLiteral("Add a place")),
        [this] { reject(); }, this);
    header->setContentsMargins(24, 22, 24, 16);
    column->addWidget(header);

    map_ = new PlaceMapView(this);
    map_->setFixedHeight(300);
    map_->setShowsLocateButton(true);
    map_->onClick = [this](PlaceMapView::Coordinate at) {
        awaitingLocation_ = false;
        dropPin(at);
    };
    map_->onLocate = [this] { goToUserLocation(); };
    map_->onMoved = [this] { awaitingLocation_ = false; };
    column->addWidget(map_);

    auto* form = new QVBoxLayout;
    form->setContentsMargins(24, 18, 24, 18);
    form->setSpacing(14);

    auto* spot = new QWidget(this);
    auto* spotColumn = new QVBoxLayout(spot);
    spotColumn->setContentsMargins(0, 0, 0, 0);
    spotColumn->setSpacing(4);
    auto* spotRow = new QHBoxLayout;
    spotRow->setSpacing(8);
    coordinates_ = new QLineEdit(spot);
    // Degrees read left to right in every language.
    coordinates_->setLayoutDirection(Qt::LeftToRight);
    coordinates_->setPlaceholderText(QString::fromLatin1(exampleCoordinate));
    coordinates_->setAccessibleName(localized(QStringLiteral("Latitude and longitude")));
    applyPlainFieldLook(coordinates_);
    coordinates_->setFixedWidth(240);
    connect(coordinates_, &QLineEdit::returnPressed, this, &PlacePicker::goToTypedCoordinate);
    connect(coordinates_, &QLineEdit::textEdited, this, [this] { showCoordinateError(QString()); });
    spotRow->addWidget(coordinates_);
    spotRow->addWidget(new SheetButton(
        localized(QStringLiteral("Go")), false, true, [this] { goToTypedCoordinate(); }, spot));
    spotColumn->addLayout(spotRow);
    coordinateError_ = new TextLabel(QString(), systemFont(12), PaletteColor::danger, spot);
    coordinateError_->setWordWrap(true);
    coordinateError_->setVisible(false);
    spotColumn->addWidget(coordinateError_);
    form->addWidget(new FormRow(localized(QStringLiteral("Coordinates")), false, spot, this));

    name_ = new QLineEdit(this);
    name_->setPlaceholderText(localized(QStringLiteral("Masjid, home, work…")));
    applyPlainFieldLook(name_);
    name_->setFixedWidth(240);
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    form->addWidget(new FormRow(localized(QStringLiteral("Name")), true, name_, this));

    auto* area = new QWidget(this);
    auto* areaRow = new QHBoxLayout(area);
    areaRow->setContentsMargins(0, 0, 0, 0);
    slider_ = new QSlider(Qt::Horizontal, area);
    slider_->setRange(static_cast<int>(Place::radiusRange.lowerBound),
                      static_cast<int>(Place::radiusRange.upperBound));
    slider_->setFixedWidth(180);
    slider_->setValue(static_cast<int>(startRadius));
    slider_->setAccessibleName(localized(QStringLiteral("Area")));
    connect(slider_, &QSlider::valueChanged, this, [this](int value) { setRadius(value); });
    radiusLabel_ = new TextLabel(QString(), monospacedDigitFont(13, QFont::Medium), PaletteColor::ink, area);
    radiusLabel_->setMinimumWidth(52);
    radiusLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    areaRow->addWidget(slider_);
    areaRow->addWidget(radiusLabel_);
    form->addWidget(new FormRow(localized(QStringLiteral("Area")), true, area, this));

    auto* foot = new QHBoxLayout;
    foot->setSpacing(10);
    // True here: no map service is asked; only the pins are drawn.
    auto* note =
        new TextLabel(localized(QStringLiteral(
                          "No map service: only your pins are drawn. Pins are encrypted on this computer.")),
                      systemFont(11), PaletteColor::inkFaint, this);
    note->setWordWrap(true);
    foot->addWidget(note, 1);
    foot->addWidget(new SheetButton(
        localized(QStringLiteral("Cancel")), false, true, [this] { reject(); }, this));
    save_ = new SheetButton(
        localized(QStringLiteral("Save place")), true, false, [this] { save(); }, this);
    foot->addWidget(save_);
    form->addLayout(foot);
    column->addLayout(form);

    // Where the machine is when that is known; else over the saved places
    // until a fix comes.
    const auto& saved = places_.places();
    if (const auto& location = places_.location()) {
        map_->showRegion({location->latitude, location->longitude}, startSpan);
    } else {
        awaitingLocation_ = true;
        if (!saved.empty()) {
            map_->showRegion({saved.front().latitude, saved.front().longitude}, 4000);
        }
    }
    connect(&places_, &PlacesStore::changed, this, [this] { refresh(); });
    connect(&places_, &PlacesStore::locationChanged, this, &PlacePicker::showUserLocation);
    showUserLocation();
    refresh();
    places_.locate();
}

void PlacePicker::showUserLocation() {
    const auto& location = places_.location();
    if (!location) {
        map_->setUserLocation(std::nullopt);
        return;
    }
    const PlaceMapView::Coordinate at{location->latitude, location->longitude};
    map_->setUserLocation(at, location->accuracy);
    if (awaitingLocation_) {
        awaitingLocation_ = false;
        map_->showRegion(at, startSpan);
    }
}

void PlacePicker::goToUserLocation() {
    if (const auto& location = places_.location()) {
        const PlaceMapView::Coordinate at{location->latitude, location->longitude};
        // Closer in stays as close; from further out, to the starting scale.
        if (map_->metresPerPoint() * std::min(map_->width(), map_->height()) > startSpan) {
            map_->showRegion(at, startSpan);
        } else {
            map_->centreOn(at);
        }
    } else {
        awaitingLocation_ = true;
    }
    if (places_.authorization() == LocationSource::authorized) {
        places_.locate();
    } else {
        places_.requestAuthorization();
    }
}

void PlacePicker::showCoordinateError(const QString& error) {
    if (error == coordinateError_->text() && error.isEmpty() == coordinateError_->isHidden()) {
        return;
    }
    coordinateError_->setText(error);
    coordinateError_->setVisible(!error.isEmpty());
    // The sheet grows by the line, and gives it back, at once: each widget
    // between would tell its parent only on a later pass of the loop. Not
    // through adjustSize(), which keeps a window within part of the screen.
    if (isWindow() && isVisible()) {
        for (QWidget* each = coordinateError_->parentWidget(); each != this; each = each->parentWidget()) {
            each->updateGeometry();
        }
        layout()->activate();
        const int height = heightForWidth(width());
        resize(width(), height > 0 ? height : sizeHint().height());
    }
}

void PlacePicker::goToTypedCoordinate() {
    const auto read = readCoordinate(coordinates_->text().toStdString());
    if (const auto* error = std::get_if<CoordinateError>(&read)) {
        switch (*error) {
        case CoordinateError::unreadable:
            showCoordinateError(
                localized(QStringLiteral("Type a latitude and a longitude in decimal degrees, such as %@."),
                          {QString::fromLatin1(exampleCoordinate)}));
            break;
        case CoordinateError::latitudeRange:
            showCoordinateError(
                localized(QStringLiteral("A latitude is at most 90 degrees north or south.")));
            break;
        case CoordinateError::longitudeRange:
            showCoordinateError(
                localized(QStringLiteral("A longitude is at most 180 degrees east or west.")));
            break;
        }
        return;
    }
    showCoordinateError(QString());
    const auto& typed = std::get<TypedCoordinate>(read);
    const PlaceMapView::Coordinate at{typed.latitude, typed.longitude};
    awaitingLocation_ = false;
    map_->showRegion(at, startSpan);
    dropPin(at);
}

double PlacePicker::steppedRadius(double value) {
    const double stepped = std::round(value / 50) * 50;
    return std::clamp(stepped, Place::radiusRange.lowerBound, Place::radiusRange.upperBound);
}

void PlacePicker::dropPin(PlaceMapView::Coordinate at) {
    pin_ = at;
    refresh();
}

void PlacePicker::setRadius(double value) {
    radius_ = steppedRadius(value);
    refresh();
}

void PlacePicker::refresh() {
    std::vector<PlaceMapView::Circle> circles;
    for (const Place& place : places_.places()) {
        circles.push_back({{place.latitude, place.longitude}, place.radius, false});
    }
    if (pin_) {
        circles.push_back({*pin_, radius_, true});
    }
    map_->setCircles(std::move(circles));
    map_->setPin(pin_, name_->text().isEmpty() ? localized(QStringLiteral("Here")) : name_->text());
    radiusLabel_->setText(localized(QStringLiteral("%lld metres"), {static_cast<long long>(radius_)}));
    save_->setEnabled(pin_.has_value());
}

void PlacePicker::save() {
    if (!pin_) {
        return;
    }
    const QPointer<PlacePicker> self(this);
    auto onSave = onSave_;
    places_.add(name_->text(), pin_->latitude, pin_->longitude, radius_, [onSave](std::optional<Uuid> id) {
        if (id && onSave) {
            onSave(*id);
        }
    });
    accept();
}

void PlacePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color(PaletteColor::raised));
}

} // namespace halvenmoor
