#pragma once

#include <functional>
#include <memory>
#include <string>

#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// One location fix: where, how sure (metres; negative or not a number when
// unknown) and when it was taken.
struct LocationFix {
    double latitude = 0;
    double longitude = 0;
    double accuracy = -1;
    Date timestamp;
};

// The machine's location, one fix at a time. Permission follows the platform's
// four states: 0 not asked yet, 1 restricted, 2 denied, 3 allowed.
// Callbacks come on the main thread, never from inside a call.
class LocationSource {
  public:
    static constexpr int notDetermined = 0;
    static constexpr int restricted = 1;
    static constexpr int denied = 2;
    static constexpr int authorized = 3;

    virtual ~LocationSource() = default;
    // Asks for one fix; it arrives through onFix, or not at all.
    virtual void requestFix() = 0;
    virtual int authorization() const = 0;
    // Asks for permission where that can be asked.
    virtual void requestAuthorization() = 0;
    // Whether the machine has a positioning service at all. Without one no
    // permission can be given and no fix ever comes.
    virtual bool serviceAvailable() const { return true; }
    // The Debian package that gives the machine the service this source
    // reads, for a person to install where serviceAvailable() is false.
    virtual std::string servicePackage() const { return "geoclue-2.0"; }

    std::function<void(const LocationFix&)> onFix;
    std::function<void()> onAuthorizationChanged;

    // The desktop's positioning service (GeoClue through Qt Positioning).
    static std::unique_ptr<LocationSource> system();
};

} // namespace halvenmoor
