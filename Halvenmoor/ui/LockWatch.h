#pragma once

#include <functional>

class QDialog;

namespace halvenmoor {

// Closes a sheet (as "Cancel" would) as soon as what it edits is locked. A
// lock begins with the clock as often as by a click (a time range starts,
// the settings' open window ends, a place is reached), and nothing announces
// that, so the sheet asks every second while it is open.
void closeWhenLocked(QDialog* sheet, std::function<bool()> locked);

} // namespace halvenmoor
