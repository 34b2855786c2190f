#pragma once

#include <QSettings>

namespace halvenmoor {

// The app's user defaults: one settings store on the main thread, with every
// key written exactly as the app names it ("appLanguage", "tourSeen", ...).
// On Linux this is ~/.config/Halvenmoor/Halvenmoor.conf.
QSettings& userDefaults();

} // namespace halvenmoor
