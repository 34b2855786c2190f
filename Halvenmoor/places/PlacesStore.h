#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QSettings>
#include <QString>
#include <QTimer>

#include "HalvenmoorCore/model/Place.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/support/Base64.h"
#include "HalvenmoorCore/support/Date.h"
#include "platform/desktop/Keychain.h"
#include "platform/desktop/LocationSource.h"

namespace halvenmoor {

// The user's saved places, sealed in places.sealed under a key kept in the
// keychain (never in a file), and where the machine is relative to them.
//
// A file that exists but can't be opened is never overwritten or replaced
// by an empty list: the store turns unreadable, says so, and after an hour
// counted from when the app first found it so lets place rules stop
// applying; only then may the places be wiped. A missing file while stored
// locks still name places counts as unreadable too, never as no places.
//
// That first moment outlives restarts in the keychain (account
// "places-unreadable-since"), and the marker file beside places.sealed shows
// it: a marker written by hand or deleted neither ends nor restarts the
// hour. Both are forgotten once the places read again, or once "no places"
// after a wipe is sealed as an empty list (so that a start after a wipe
// doesn't find the file missing and the hour begin again).
//
// The keychain answers later, so loading finishes on the event loop: until
// then the store is `loading()`, knows no places (so place rules stay in
// force) and refuses saves. Location fixes are asked for every 45 s while
// `setNeeded(true)` holds, once when a screen shows where the machine is
// (`locate()`), and never otherwise.
//
// The desktop can't be asked whether the app may know its location, only
// told to try, so a permission the source once reported is remembered in
// the user defaults and counts as given at every later start, until the
// source reports it refused. Main thread only.
class PlacesStore : public QObject {
    Q_OBJECT

  public:
    struct Services {
        SecretStore* secrets = nullptr;              // none: the desktop's Secret Service
        std::unique_ptr<LocationSource> location;    // none: the desktop's positioning
        std::function<Date()> now{};                 // the wall clock; none: the system's
        std::function<void()> pause{};               // 100 ms before the second read; none: a real sleep
        std::function<void()> openPrivacySettings{}; // where location permission is given
        QSettings* defaults = nullptr;               // where a permission is remembered; none: the app's
        // The places the stored locks (blocks and the settings lock) name,
        // asked once the app is built; none: no lock names any.
        std::function<std::set<Uuid>()> namedPlaces{};
    };

    // Whether a refused permission can be given from here.
    bool canOpenPrivacySettings() const { return static_cast<bool>(services_.openPrivacySettings); }
    // Whether the computer has a location service; without one no location
    // lock can ever be met.
    bool locationServiceAvailable() const { return services_.location->serviceAvailable(); }
    // The Debian package that provides the missing location service.
    QString locationServicePackage() const {
        return QString::fromStdString(services_.location->servicePackage());
    }

    static constexpr const char* keyAccount = "places-key";
    static constexpr const char* unreadableAccount = "places-unreadable-since";
    static constexpr const char* olderService = "com.halvenmoor.dev";
    static constexpr const char* allowedKey = "locationAllowed"; // user defaults: permission once given
    static constexpr int pollSeconds = 45;
    static constexpr double switchDelay = 3600; // seconds until unreadable places stop applying
    static constexpr double fixWindow = 60;     // seconds a fix may lie from now

    PlacesStore(const std::filesystem::path& folder, Services services, QObject* parent = nullptr);
    ~PlacesStore() override;

    const std::vector<Place>& places() const { return places_; }
    const PlacePresence& presence() const { return presence_; }
    int authorization() const { return authorization_; }
    // Where the machine was at the last fix the source gave (recent, with a
    // known accuracy), for the maps; none before one came.
    const std::optional<LocationFix>& location() const { return location_; }
    const std::optional<QString>& error() const { return error_; }
    bool unreadable() const { return unreadable_; }
    bool readOnly() const { return readOnly_; }
    bool loading() const { return loading_; }
    bool needed() const { return needed_; }
    const std::filesystem::path& url() const { return url_; }
    std::filesystem::path markerURL() const;

    // Adds and saves a place; `done` gets its id, or none when saving failed
    // (the place is taken out again and `error` says why). Always answers
    // later, on the event loop.
    using Added = std::function<void(std::optional<Uuid>)>;
    void add(const QString& name, double latitude, double longitude, double radius, Added done);
    // Removes every place with that id and saves; the caller has checked the locks.
    void remove(const Uuid& id);
    // Sets the radius of the first place with that id and saves; an unknown
    // id changes nothing.
    void setRadius(const Uuid& id, double radius);
    void requestAuthorization();
    // Asks for one fix now, while location access is allowed: a screen that
    // shows where the machine is has opened or wants it again.
    void locate();
    // Starts (asking at once) or stops the 45-second fixes.
    void setNeeded(bool needed);
    // Wipes unreadable places, only once place rules have stopped applying.
    void reset();
    // Switches place rules off once the hour after the first failed read is
    // over by the wall clock (a sleep of the machine counts). Runs every
    // minute while unreadable; the hour's own timer covers a clock set back.
    void checkUnreadableSwitch();
    // One fix, as the location source delivers it.
    void takeFix(const LocationFix& fix);

    // After saves, presence changes, the hour's switch and a reset: the app's
    // enforcement pass.
    std::function<void()> onChange;

  signals:
    // Anything the views show changed, but the location.
    void changed();
    // `location()` moved.
    void locationChanged();

  private:
    void load();
    void chooseKey(std::string sealed);
    void tryOlderKey(std::string sealed);
    void finishLoad(const std::string& plaintext, const Bytes& key);
    void markUnreadable();
    void settleFirstFailure(std::optional<Date> recorded);
    void placesMissing();
    void forgetFirstFailure();
    void savePlaces(std::function<void(bool)> done);
    void writeSealed(std::function<void(bool)> done);
    void keySettled();
    void refreshKnown();
    void callChange();
    Date now() const;
    void poll();
    void followAuthorization();
    QSettings& defaults() const;

    Services services_;
    Keychain keychain_;
    std::filesystem::path url_;
    std::vector<Place> places_;
    PlacePresence presence_;
    int authorization_ = LocationSource::notDetermined;
    std::optional<LocationFix> location_;
    std::optional<QString> error_;
    std::optional<Bytes> key_;
    bool unreadable_ = false;
    bool readOnly_ = false;
    bool loading_ = false;
    bool needed_ = false;
    bool settlingKey_ = false;
    std::vector<std::function<void()>> waitingForKey_;
    QTimer ticker_;
    QTimer unreadableSwitch_;
    QTimer unreadableCheck_;
    Date firstFailure_;
};

} // namespace halvenmoor
