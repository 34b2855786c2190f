#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace halvenmoor {

// Closes a sheet (as "Cancel" would) as soon as what it edits is locked. A
// lock begins with the clock as often as by a click (a time range starts,
// the settings' open window ends, a place is reached), and nothing announces
// that, so the sheet asks every second while it is open.
void closeWhenLocked(QDialog* sheet, std::function<bool()> locked);

// Calls `refresh` each time `view` is shown and every second while it
// shows, for a view whose controls depend on what is locked: nothing
// announces a lock that begins or ends with the clock. The service behind a
// control still asks at the moment it acts; this only keeps what the view
// shows, and offers, from going stale. The view owns the watch.
void followLocks(QWidget* view, std::function<void()> refresh);

} // namespace halvenmoor
