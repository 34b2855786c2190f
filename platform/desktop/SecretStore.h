#pragma once

#include "HalvenmoorCore/support/Base64.h"

#include <optional>
#include <string>

namespace halvenmoor {

// Where the keychain keeps its items: generic secrets identified by a
// service name and an account name. The app's store is the desktop's Secret
// Service; tests give an in-memory one. Never a plain file.
class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // The item's bytes; none when it is missing or can't be read.
    virtual std::optional<Bytes> read(const std::string& service, const std::string& account) = 0;
    // Stores the bytes, replacing an existing item of that service and
    // account in one step; false when nothing was stored (the old item, if
    // any, is left as it was).
    virtual bool write(const std::string& service, const std::string& account, const Bytes& value) = 0;
    // Removes the item; a missing item is not an error.
    virtual void remove(const std::string& service, const std::string& account) = 0;
};

} // namespace halvenmoor
