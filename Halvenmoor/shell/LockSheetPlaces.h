#pragma once

#include "Halvenmoor/locks/LockSheet.h"
#include "Halvenmoor/places/PlaceLockForm.h"

namespace halvenmoor {

class PlacesStore;

// The lock sheet's form for a place lock: a place lock form over `places`
// that writes the places it chooses into the sheet's form. `places` outlives
// the maker, as the environment owns both.
LockSheet::LocationForm lockSheetPlaces(PlacesStore& places, PlaceLockServices services);

} // namespace halvenmoor
