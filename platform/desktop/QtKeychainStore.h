#pragma once

#include "platform/desktop/SecretStore.h"

namespace halvenmoor {

// The desktop's Secret Service (or KWallet) through QtKeychain. It never falls
// back to a file: without a secret service, reads give nothing and writes
// fail. Its jobs run on the caller's event loop, which must be running for
// the callbacks to come; calls are made on the main thread, once the
// application object exists.
class QtKeychainStore final : public SecretStore {
  public:
    void read(const std::string& service, const std::string& account, QObject* context,
              ReadDone done) override;
    void write(const std::string& service, const std::string& account, const Bytes& value, QObject* context,
               WriteDone done) override;
    void remove(const std::string& service, const std::string& account, QObject* context,
                RemoveDone done) override;
};

} // namespace halvenmoor
