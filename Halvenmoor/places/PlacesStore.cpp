#include "Halvenmoor/places/PlacesStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <utility>

#include <QPointer>

#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/stores/PlacesFile.h"
#include "HalvenmoorCore/support/Crypto.h"
#include "HalvenmoorCore/support/DamagedFile.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "platform/desktop/QtKeychainStore.h"
#include "platform/desktop/UserDefaults.h"

namespace halvenmoor {

namespace {

QString couldNotSave() {
    return localized(QStringLiteral("Could not save places."));
}

SecretStore& desktopSecrets() {
    static QtKeychainStore store;
    return store;
}

// Spaces, tabs and the other Unicode spaces at both ends; line breaks stay.
QString trimmedName(const QString& name) {
    auto horizontal = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && horizontal(name.at(first))) {
        ++first;
    }
    while (last > first && horizontal(name.at(last - 1))) {
        --last;
    }
    return name.mid(first, last - first);
}

} // namespace

PlacesStore::PlacesStore(const std::filesystem::path& folder, Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      keychain_(services_.secrets != nullptr ? *services_.secrets : desktopSecrets()),
      url_(folder / PlacesFile::fileName) {
    // What a write killed before its rename left is the store's alone to remove.
    removeStaleTemporaries(url_);
    removeStaleTemporaries(markerURL());
    if (!services_.location) {
        services_.location = LocationSource::system();
    }
    ticker_.setInterval(std::chrono::seconds(pollSeconds));
    connect(&ticker_, &QTimer::timeout, this, &PlacesStore::poll);
    unreadableSwitch_.setSingleShot(true);
    connect(&unreadableSwitch_, &QTimer::timeout, this, [this] {
        unreadableCheck_.stop();
        if (unreadable_ && !presence_.placesUnreadable) {
            presence_.placesUnreadable = true;
            emit changed();
            callChange();
        }
    });
    unreadableCheck_.setInterval(std::chrono::minutes(1));
    connect(&unreadableCheck_, &QTimer::timeout, this, &PlacesStore::checkUnreadableSwitch);
    load();
    const QPointer<PlacesStore> self(this);
    services_.location->onFix = [self](const LocationFix& fix) {
        if (self) {
            self->takeFix(fix);
        }
    };
    services_.location->onAuthorizationChanged = [self] {
        if (self) {
            self->followAuthorization();
        }
    };
    followAuthorization();
}

PlacesStore::~PlacesStore() {
    if (services_.location) {
        services_.location->onFix = nullptr;
        services_.location->onAuthorizationChanged = nullptr;
    }
}

QSettings& PlacesStore::defaults() const {
    return services_.defaults != nullptr ? *services_.defaults : userDefaults();
}

Date PlacesStore::now() const {
    return services_.now ? services_.now() : Date::now();
}

std::filesystem::path PlacesStore::markerURL() const {
    return url_.parent_path() / PlacesFile::markerName;
}

// ---- Loading -----------------------------------------------------------------

void PlacesStore::load() {
    FileRead read = readFile(url_);
    if (!read && !read.missing()) {
        if (services_.pause) {
            services_.pause();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        read = readFile(url_);
    }
    if (read.missing()) {
        if (!services_.namedPlaces) {
            presence_.known = std::set<Uuid>{};
            return;
        }
        // Whether locks still name places is known once the app is built:
        // until then no place is known, so place rules stay in force.
        loading_ = true;
        QMetaObject::invokeMethod(
            this, [this] { placesMissing(); }, Qt::QueuedConnection);
        return;
    }
    if (!read) {
        markUnreadable();
        return;
    }
    ::chmod(url_.c_str(), 0600);
    loading_ = true;
    chooseKey(*std::move(read));
}

void PlacesStore::placesMissing() {
    if (!services_.namedPlaces().empty()) {
        // Deleted, or lost: the places the locks name can't be read.
        markUnreadable();
        return;
    }
    loading_ = false;
    presence_.known = std::set<Uuid>{};
    std::error_code missing;
    if (std::filesystem::exists(markerURL(), missing)) {
        // The unreadable places are gone with the locks that named them.
        forgetFirstFailure();
    }
    emit changed();
    callChange();
}

void PlacesStore::chooseKey(std::string sealed) {
    keychain_.read(keyAccount, this, [this, sealed = std::move(sealed)](std::optional<Bytes> key) mutable {
        if (key) {
            if (const auto plaintext = PlacesFile::open(sealed, *key)) {
                finishLoad(*plaintext, *key);
                return;
            }
        }
        tryOlderKey(std::move(sealed));
    });
}

void PlacesStore::tryOlderKey(std::string sealed) {
    keychain_.read(
        keyAccount, this,
        [this, sealed = std::move(sealed)](std::optional<Bytes> key) {
            const auto plaintext = key ? PlacesFile::open(sealed, *key) : std::nullopt;
            if (!plaintext) {
                markUnreadable();
                return;
            }
            // Copied under the app's own service; an item there that didn't
            // open the file is replaced.
            keychain_.save(*key, keyAccount, this, [](bool) {});
            finishLoad(*plaintext, *key);
        },
        olderService);
}

void PlacesStore::finishLoad(const std::string& plaintext, const Bytes& key) {
    loading_ = false;
    const auto decoded = PlacesFile::decode(plaintext);
    if (!decoded) {
        markUnreadable();
        return;
    }
    forgetFirstFailure();
    key_ = key;
    places_ = decoded->elements;
    refreshKnown();
    if (decoded->skipped) {
        // The places that could be read, sealed anew, take the damaged
        // file's place, which is kept as a copy; the file is never missing
        // meanwhile. When that can't be done, nothing is written over it.
        std::optional<std::filesystem::path> kept;
        try {
            const Bytes sealed = PlacesFile::seal(places_, key);
            kept = replaceDamagedFile(
                url_, std::string_view(reinterpret_cast<const char*>(sealed.data()), sealed.size()), now());
        } catch (const std::exception&) {
            kept.reset();
        }
        readOnly_ = !kept;
    }
    emit changed();
    callChange();
}

void PlacesStore::markUnreadable() {
    unreadable_ = true;
    error_ = localized(
        QStringLiteral("Saved places can't be read on this Mac. Place locks stop applying within an hour."));
    // Still loading until the first failure is known: place rules stay in
    // force meanwhile.
    loading_ = true;
    keychain_.read(unreadableAccount, this, [this](std::optional<Bytes> stored) {
        settleFirstFailure(stored ? PlacesFile::readMarker(std::string(stored->begin(), stored->end()))
                                  : std::nullopt);
    });
}

void PlacesStore::settleFirstFailure(std::optional<Date> recorded) {
    loading_ = false;
    const Date current = now();
    // The keychain's record decides; the marker, a file anyone can write,
    // only shows it and is written again when it doesn't.
    const Date firstFailure = recorded.value_or(current);
    const std::string text = PlacesFile::markerText(firstFailure);
    const FileRead marker = readFile(markerURL());
    if (!marker || *marker != text) {
        (void)writeSecurely(text, markerURL());
    }
    if (!recorded) {
        keychain_.save(Bytes(text.begin(), text.end()), unreadableAccount, this, [](bool) {});
    }
    const double remaining = std::min(firstFailure + switchDelay - current, switchDelay);
    firstFailure_ = firstFailure;
    if (remaining > 0) {
        unreadableSwitch_.start(
            std::chrono::milliseconds(static_cast<long long>(std::ceil(remaining * 1000))));
        unreadableCheck_.start();
    } else {
        presence_.placesUnreadable = true;
    }
    emit changed();
    callChange();
}

void PlacesStore::forgetFirstFailure() {
    std::error_code ignored;
    std::filesystem::remove(markerURL(), ignored);
    keychain_.deleteItem(unreadableAccount, this);
}

void PlacesStore::checkUnreadableSwitch() {
    if (!unreadable_ || presence_.placesUnreadable) {
        unreadableCheck_.stop();
        return;
    }
    if (now() >= firstFailure_ + switchDelay) {
        unreadableSwitch_.stop();
        unreadableCheck_.stop();
        presence_.placesUnreadable = true;
        emit changed();
        callChange();
    }
}

// ---- Changes -----------------------------------------------------------------

void PlacesStore::add(const QString& name, double latitude, double longitude, double radius, Added done) {
    error_.reset();
    QString trimmed = trimmedName(name);
    if (trimmed.isEmpty()) {
        trimmed = localized(QStringLiteral("Place %lld"), {static_cast<long long>(places_.size() + 1)});
    }
    const Uuid id = Uuid::random();
    places_.push_back(Place{id, trimmed.toStdString(), latitude, longitude, radius});
    refreshKnown();
    emit changed();
    const QPointer<PlacesStore> self(this);
    savePlaces([self, id, done = std::move(done)](bool saved) {
        if (!self) {
            return;
        }
        if (!saved) {
            std::erase_if(self->places_, [&](const Place& place) { return place.id == id; });
            self->refreshKnown();
            emit self->changed();
        }
        if (done) {
            done(saved ? std::optional<Uuid>(id) : std::nullopt);
        }
    });
}

void PlacesStore::remove(const Uuid& id) {
    std::erase_if(places_, [&](const Place& place) { return place.id == id; });
    refreshKnown();
    emit changed();
    savePlaces({});
}

void PlacesStore::setRadius(const Uuid& id, double radius) {
    const auto found =
        std::find_if(places_.begin(), places_.end(), [&](const Place& place) { return place.id == id; });
    if (found == places_.end()) {
        return;
    }
    found->radius = radius;
    refreshKnown();
    emit changed();
    savePlaces({});
}

void PlacesStore::savePlaces(std::function<void(bool)> done) {
    auto finish = [this, done](bool saved) {
        emit changed();
        if (done) {
            done(saved);
        }
    };
    if (unreadable_ || readOnly_ || loading_) {
        error_ = couldNotSave();
        // Answered later, as every save is.
        QMetaObject::invokeMethod(
            this, [finish] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    if (key_) {
        writeSealed([this, finish](bool saved) {
            finish(saved);
            callChange();
        });
        return;
    }
    if (settlingKey_) {
        // One key at a time: this save waits for the key being settled.
        waitingForKey_.push_back([this, done] { savePlaces(done); });
        return;
    }
    std::error_code exists;
    if (std::filesystem::exists(url_, exists) || exists) {
        // A key is never made while a file that may need the old one exists.
        error_ = couldNotSave();
        QMetaObject::invokeMethod(
            this, [finish] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    settlingKey_ = true;
    keychain_.read(keyAccount, this, [this, finish](std::optional<Bytes> stored) {
        if (stored && stored->size() == aesGcmKeySize) {
            key_ = *stored;
            keySettled();
            writeSealed([this, finish](bool saved) {
                finish(saved);
                callChange();
            });
            return;
        }
        Bytes fresh;
        try {
            fresh = secureRandomBytes(aesGcmKeySize);
        } catch (const std::exception&) {
            error_ = couldNotSave();
            keySettled();
            finish(false);
            return;
        }
        keychain_.save(fresh, keyAccount, this, [this, fresh, finish](bool stored) {
            if (!stored) {
                keySettled();
                error_ = localized(
                    QStringLiteral("Could not store the encryption key, so places were not saved."));
                finish(false);
                return;
            }
            key_ = fresh;
            keySettled();
            writeSealed([this, finish](bool saved) {
                finish(saved);
                callChange();
            });
        });
    });
}

void PlacesStore::keySettled() {
    settlingKey_ = false;
    // Run after the save that settled the key has written its file.
    for (auto& save : std::exchange(waitingForKey_, {})) {
        QMetaObject::invokeMethod(this, std::move(save), Qt::QueuedConnection);
    }
}

void PlacesStore::writeSealed(std::function<void(bool)> done) {
    Bytes sealed;
    try {
        sealed = PlacesFile::seal(places_, *key_);
    } catch (const std::exception&) {
        error_ = couldNotSave();
        done(false);
        return;
    }
    if (writeSecurely(std::string_view(reinterpret_cast<const char*>(sealed.data()), sealed.size()), url_)) {
        error_ = couldNotSave();
        done(false);
        return;
    }
    // A save that reached the file ends an earlier save's error.
    error_.reset();
    done(true);
}

void PlacesStore::refreshKnown() {
    if (unreadable_) {
        return;
    }
    std::set<Uuid> ids;
    for (const Place& place : places_) {
        ids.insert(place.id);
    }
    presence_.known = std::move(ids);
}

void PlacesStore::callChange() {
    if (onChange) {
        onChange();
    }
}

// ---- Location ----------------------------------------------------------------

void PlacesStore::followAuthorization() {
    const int reported = services_.location->authorization();
    if (reported == LocationSource::authorized) {
        defaults().setValue(QLatin1String(allowedKey), true);
    } else if (reported == LocationSource::denied || reported == LocationSource::restricted) {
        defaults().remove(QLatin1String(allowedKey));
    }
    // A source that hasn't answered yet stands for the permission given
    // before, as long as there is a service to give it.
    int known = reported;
    if (reported == LocationSource::notDetermined &&
        defaults().value(QLatin1String(allowedKey), false).toBool() &&
        services_.location->serviceAvailable()) {
        known = LocationSource::authorized;
    }
    if (known != authorization_) {
        authorization_ = known;
        emit changed();
    }
}

void PlacesStore::requestAuthorization() {
    switch (authorization_) {
    case LocationSource::notDetermined:
        services_.location->requestAuthorization();
        break;
    case LocationSource::authorized:
        break;
    default:
        if (services_.openPrivacySettings) {
            services_.openPrivacySettings();
        }
    }
}

void PlacesStore::setNeeded(bool needed) {
    if (needed == needed_) {
        return;
    }
    needed_ = needed;
    ticker_.stop();
    if (needed) {
        poll();
        ticker_.start();
    }
}

void PlacesStore::poll() {
    services_.location->requestFix();
}

void PlacesStore::locate() {
    if (authorization_ == LocationSource::authorized) {
        services_.location->requestFix();
    }
}

void PlacesStore::takeFix(const LocationFix& fix) {
    if (!(fix.accuracy >= 0) || !(std::abs(fix.latitude) <= 90) || !(std::abs(fix.longitude) <= 180)) {
        return;
    }
    const Date current = now();
    if (std::abs(fix.timestamp - current) >= fixWindow) {
        return;
    }
    // The maps show where the machine is whatever the places file holds.
    location_ = fix;
    emit locationChanged();
    if (unreadable_) {
        return;
    }
    const auto before = presence_.inside;
    presence_.update(fix.latitude, fix.longitude, fix.accuracy, places_, current);
    if (presence_.inside != before) {
        emit changed();
        callChange();
    }
}

void PlacesStore::reset() {
    if (!unreadable_ || !presence_.placesUnreadable) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(url_, ignored);
    key_.reset();
    readOnly_ = false;
    error_.reset();
    unreadable_ = false;
    places_.clear();
    refreshKnown();
    presence_.placesUnreadable = false;
    emit changed();
    callChange();
    // No places is sealed as an empty list under a new key: a missing file
    // would count as unreadable again at the next start while locks still
    // name the forgotten places. Until it is written, the marker and its
    // record stay, so such a start finds the hour over.
    const QPointer<PlacesStore> self(this);
    keychain_.deleteItem(keyAccount, this, [self] {
        if (self) {
            self->savePlaces([self](bool saved) {
                if (self && saved) {
                    self->forgetFirstFailure();
                }
            });
        }
    });
}

} // namespace halvenmoor
