#include "Halvenmoor/shell/LockSheetPlaces.h"

#include <QPointer>

#include "Halvenmoor/places/PlacesStore.h"

namespace halvenmoor {

LockSheet::LocationForm lockSheetPlaces(PlacesStore& places, PlaceLockServices services) {
    return [store = QPointer<PlacesStore>(&places), services = std::move(services)](
               LockSheetModel& model, std::function<void()> changed, QWidget* parent) -> QWidget* {
        if (!store) {
            return nullptr;
        }
        auto* form = new PlaceLockForm(*store, services, model.form().placeIDs, parent);
        QObject::connect(form, &PlaceLockForm::placeIDsChanged, form, [form, &model, changed] {
            model.form().placeIDs = form->placeIDs();
            changed();
        });
        return form;
    };
}

} // namespace halvenmoor
