#include "Halvenmoor/shell/LockSheetPlaces.h"

#include "Halvenmoor/places/PlacesStore.h"

namespace halvenmoor {

LockSheet::LocationForm lockSheetPlaces(PlacesStore& places, PlaceLockServices services) {
    return [&places, services = std::move(services)](LockSheetModel& model, std::function<void()> changed,
                                                     QWidget* parent) -> QWidget* {
        auto* form = new PlaceLockForm(places, services, model.form().placeIDs, parent);
        QObject::connect(form, &PlaceLockForm::placeIDsChanged, form, [form, &model, changed] {
            model.form().placeIDs = form->placeIDs();
            changed();
        });
        return form;
    };
}

} // namespace halvenmoor
