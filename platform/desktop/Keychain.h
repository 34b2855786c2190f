#pragma once

#include "platform/desktop/SecretStore.h"

#include <optional>
#include <string>

namespace halvenmoor {

// The app's secrets (the places store's file key under "places-key"), kept
// in the user's keychain under one service name of the app's own.
class Keychain {
  public:
    static constexpr const char* serviceName = "com.halvenmoor.app";

    // The keychain of the desktop's Secret Service.
    static Keychain& shared();

    explicit Keychain(SecretStore& store) : store_(store) {}

    // The item's bytes under the given service (items written under an
    // earlier service name can still be read); none when there is none or
    // the keychain can't be read.
    std::optional<Bytes> read(const std::string& account, const std::string& service = serviceName) const;

    // Removes the app's item for that account; a missing item is no error.
    void deleteItem(const std::string& account);

    // Stores the bytes as the app's item for that account, replacing the old
    // value in one step, then reads them back: true only when the keychain
    // now holds exactly these bytes. A failed save leaves the old item.
    bool save(const Bytes& value, const std::string& account);

  private:
    SecretStore& store_;
};

} // namespace halvenmoor
