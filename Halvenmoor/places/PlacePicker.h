#pragma once

#include <functional>
#include <optional>

#include <QDialog>

#include "Halvenmoor/places/PlaceMapView.h"
#include "HalvenmoorCore/support/Uuid.h"

class QLineEdit;
class QSlider;

namespace halvenmoor {

class PlacesStore;
class SheetButton;
class TextLabel;

// The sheet that saves a new place: click the map to drop a pin, name the
// spot and choose how large an area around it counts (100 to 1000 metres in
// steps of 50). Saving adds the place to the store and tells `onSave` its id;
// the sheet closes also when the store could not save (its error says why).
//
// The map starts on where the machine is, or moves there when the first fix
// comes unless the person has moved it or dropped a pin by then; its button
// goes back there. The map has no tiles to find a spot by, so latitude and
// longitude can be typed or pasted too: they move the map and drop the pin.
class PlacePicker : public QDialog {
    Q_OBJECT

  public:
    static constexpr double startRadius = 200;
    // Metres across the map when it moves to where the machine is.
    static constexpr double startSpan = 1600;

    PlacePicker(PlacesStore& places, std::function<void(const Uuid&)> onSave, QWidget* parent = nullptr);

    // The slider's value as stored: the nearest multiple of 50.
    static double steppedRadius(double value);

    PlaceMapView* map() const { return map_; }
    QSlider* slider() const { return slider_; }
    QLineEdit* nameField() const { return name_; }
    SheetButton* saveButton() const { return save_; }
    TextLabel* radiusLabel() const { return radiusLabel_; }
    QLineEdit* coordinateField() const { return coordinates_; }
    TextLabel* coordinateError() const { return coordinateError_; }
    double radius() const { return radius_; }

    // A click on the map at that coordinate.
    void dropPin(PlaceMapView::Coordinate at);
    void setRadius(double value);
    void save();
    // Reads the coordinate field; a spot it holds moves the map and drops
    // the pin there, anything else is refused under the field.
    void goToTypedCoordinate();
    // The map's button: back to where the machine is, asking for it anew.
    void goToUserLocation();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();
    void showUserLocation();
    // An empty text hides the refusal under the coordinate field.
    void showCoordinateError(const QString& error);

    PlacesStore& places_;
    std::function<void(const Uuid&)> onSave_;
    PlaceMapView* map_;
    QLineEdit* name_;
    QSlider* slider_;
    TextLabel* radiusLabel_;
    SheetButton* save_;
    QLineEdit* coordinates_;
    TextLabel* coordinateError_;
    std::optional<PlaceMapView::Coordinate> pin_;
    double radius_ = startRadius;
    // The map still waits for a fix to move to where the machine is.
    bool awaitingLocation_ = false;
};

} // namespace halvenmoor
