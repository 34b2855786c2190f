#pragma once

#include "platform/desktop/SecretStore.h"

namespace halvenmoor {

// The desktop's Secret Service (or KWallet) through QtKeychain. It never falls
// back to a file: without a secret service, reads give nothing and writes
// fail. Each call waits for its job in a local event loop, so it may be made
// from any thread that Qt knows, once the application object exists.
class QtKeychainStore final : public SecretStore {
  public:
    std::optional<Bytes> read(const std::string& service, const std::string& account) override;
    bool write(const std::string& service, const std::string& account, const Bytes& value) override;
    void remove(const std::string& service, const std::string& account) override;
};

} // namespace halvenmoor
