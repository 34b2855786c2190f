#pragma once

#include "Halvenmoor/locks/LockSheet.h"
#include "Halvenmoor/places/PlaceLockForm.h"

namespace halvenmoor {

class PlacesStore;

// The lock sheet's form for a place lock: a place lock form over `places`
// that writes the places it chooses into the sheet's form. Builds nothing
// once the store is gone.
LockSheet::LocationForm lockSheetPlaces(PlacesStore& places, PlaceLockServices services);

} // namespace halvenmoor
