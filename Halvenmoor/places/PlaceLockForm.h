#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Halvenmoor/places/PlacePicker.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "HalvenmoorCore/model/Place.h"

class QVBoxLayout;

namespace halvenmoor {

class PlacesStore;
class RowGroup;
class SheetButton;
class TextLabel;

// What the place lock form asks of the app.
struct PlaceLockServices {
    // Whether a lock in force holds a place (the settings lock naming it
    // while engaged, or a locked block naming it): it can't be resized or
    // deleted. None: nothing is locked.
    const LockQuestions* locks = nullptr;
    // Deletes the place from the store and from every lock that names it,
    // unless a lock in force protects it.
    std::function<void(const Uuid&)> forgetPlace{};
};

// The lock sheet's form for a place lock: it chooses the places the lock is
// tied to. On the way it adds places through the place picker, shows a place
// on a small map, changes radii and deletes places (each at once, in the
// store), warns when location is off (and which package gives a computer
// without a location service one), shows the store's error, and offers to
// forget unreadable places once they no longer protect anything. The sheet
// hosts it and builds the lock from `placeIDs()` when `buildsLock()`.
class PlaceLockForm : public QWidget {
    Q_OBJECT

  public:
    PlaceLockForm(PlacesStore& places, PlaceLockServices services, std::set<Uuid> placeIDs,
                  QWidget* parent = nullptr);

    const std::set<Uuid>& placeIDs() const { return placeIDs_; }
    // Some place is chosen and location access is allowed.
    bool buildsLock() const;

    void togglePlace(const Uuid& id);
    void deletePlace(const Uuid& id);
    // Stores the place's radius in steps of 50 m, unless a lock holds the
    // place now (then the form is drawn again, the slider disabled).
    void resize(const Uuid& id, int radius);
    // Opens the place picker; a place saved there arrives chosen.
    void addPlace();
    void showOnMap(const Uuid& id);
    void refresh();

    // For tests.
    QWidget* banner() const { return banner_; }
    TextLabel* bannerText() const { return bannerText_; }
    SheetButton* allowButton() const { return allow_; }
    // The small map of the last place shown, while it is open.
    PlaceMapView* placeMap() const { return placeMap_; }
    RowGroup* list() const { return list_; }
    SheetButton* addButton() const { return add_; }
    SheetButton* forgetButton() const { return forget_; }
    TextLabel* errorLabel() const { return error_; }
    PlacePicker* picker() const { return picker_; }
    QWidget* row(const Uuid& id) const;

  signals:
    void placeIDsChanged();

  private:
    QWidget* makeRow(const Place& place, bool first);

    PlacesStore& places_;
    PlaceLockServices services_;
    std::set<Uuid> placeIDs_;
    QVBoxLayout* column_;
    QWidget* banner_;
    TextLabel* bannerText_;
    SheetButton* allow_;
    RowGroup* list_ = nullptr;
    QVBoxLayout* listHolder_;
    SheetButton* add_ = nullptr;
    QVBoxLayout* addHolder_;
    TextLabel* error_;
    SheetButton* forget_;
    std::vector<std::pair<Uuid, QWidget*>> rows_;
    QPointer<PlacePicker> picker_;
    QPointer<PlaceMapView> placeMap_;
};

} // namespace halvenmoor
