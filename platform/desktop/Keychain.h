#pragma once

#include <optional>
#include <string>

#include "platform/desktop/SecretStore.h"

namespace halvenmoor {

// The app's secrets (the places store's file key under "places-key"), kept
// in the user's keychain under one service name of the app's own. Each call
// returns at once and reports through its callback on the main thread, as
// SecretStore says; nothing waits for the keychain.
class Keychain {
  public:
    static constexpr const char* serviceName = "com.halvenmoor.app";

    // The keychain of the desktop's Secret Service.
    static Keychain& shared();

    explicit Keychain(SecretStore& store) : store_(store) {}

    // The item's bytes under the given service (items written under an
    // earlier service name can still be read); none when there is none or
    // the keychain can't be read.
    void read(const std::string& account, QObject* context, SecretStore::ReadDone done,
              const std::string& service = serviceName) const;

    // Removes the app's item for that account; a missing item is no error.
    // `done` may be empty.
    void deleteItem(const std::string& account, QObject* context, SecretStore::RemoveDone done = {});

    // Stores the bytes as the app's item for that account, replacing the old
    // value in one step, then reads them back: `done` gets true only when
    // the keychain now holds exactly these bytes. A failed save leaves the
    // old item: nothing is deleted first.
    void save(const Bytes& value, const std::string& account, QObject* context, SecretStore::WriteDone done);

  private:
    SecretStore& store_;
};

} // namespace halvenmoor
