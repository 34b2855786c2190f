#include "platform/desktop/Keychain.h"

#include "platform/desktop/QtKeychainStore.h"

namespace halvenmoor {

Keychain& Keychain::shared() {
    static QtKeychainStore store;
    static Keychain keychain(store);
    return keychain;
}

std::optional<Bytes> Keychain::read(const std::string& account, const std::string& service) const {
    return store_.read(service, account);
}

void Keychain::deleteItem(const std::string& account) {
    store_.remove(serviceName, account);
}

bool Keychain::save(const Bytes& value, const std::string& account) {
    // No delete first: a delete followed by a failed add would lose a key
    // that encrypted data still needs.
    if (!store_.write(serviceName, account, value)) {
        return false;
    }
    return store_.read(serviceName, account) == value;
}

} // namespace halvenmoor
