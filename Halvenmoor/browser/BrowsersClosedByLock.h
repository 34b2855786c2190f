#pragma once

#include <QStringList>

namespace halvenmoor {

class BrowserBlocker;

// The browsers a lock on websites would close, by name: the installed ones
// not connected, then those that can't be connected at all.
QStringList browsersClosedByLock(const BrowserBlocker& blocker);

} // namespace halvenmoor
