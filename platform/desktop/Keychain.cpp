#include "platform/desktop/Keychain.h"

#include "platform/desktop/QtKeychainStore.h"

namespace halvenmoor {

Keychain& Keychain::shared() {
    static QtKeychainStore store;
    static Keychain keychain(store);
    return keychain;
}

void Keychain::read(const std::string& account, QObject* context, SecretStore::ReadDone done,
                    const std::string& service) const {
    store_.read(service, account, context, std::move(done));
}

void Keychain::deleteItem(const std::string& account, QObject* context, SecretStore::RemoveDone done) {
    store_.remove(
        serviceName, account, context, done ? std::move(done) : [] {});
}

void Keychain::save(const Bytes& value, const std::string& account, QObject* context,
                    SecretStore::WriteDone done) {
    // No delete first: a delete followed by a failed add would lose a key
    // that encrypted data still needs.
    store_.write(serviceName, account, value, context,
                 [this, value, account, context, done = std::move(done)](bool stored) {
                     if (!stored) {
                         done(false);
                         return;
                     }
                     store_.read(serviceName, account, context,
                                 [value, done](std::optional<Bytes> back) { done(back == value); });
                 });
}

} // namespace halvenmoor
