#pragma once

// An in-memory secret service for the tests of everything that keeps a
// secret in the keychain.

#include <functional>
#include <map>
#include <string>
#include <utility>

#include <QCoreApplication>

#include "platform/desktop/SecretStore.h"

namespace halvenmoor::testing {

// An in-memory secret service that can be told to fail. Like the real one
// it answers from the event loop, never from inside the call.
class MemorySecrets final : public SecretStore {
  public:
    void read(const std::string& service, const std::string& account, QObject* context,
              ReadDone done) override {
        std::optional<Bytes> value;
        if (const auto found = items.find({service, account}); !failReads && found != items.end()) {
            value = found->second;
        }
        later(context, [value, done] { done(value); });
    }
    void write(const std::string& service, const std::string& account, const Bytes& value, QObject* context,
               WriteDone done) override {
        if (!failWrites) {
            items[{service, account}] = garbleWrites ? Bytes{0} : value;
        }
        later(context, [stored = !failWrites, done] { done(stored); });
    }
    void remove(const std::string& service, const std::string& account, QObject* context,
                RemoveDone done) override {
        items.erase({service, account});
        later(context, done);
    }

    std::map<std::pair<std::string, std::string>, Bytes> items;
    bool failReads = false;
    bool failWrites = false;
    bool garbleWrites = false;

  private:
    static void later(QObject* context, std::function<void()> call) {
        QMetaObject::invokeMethod(context != nullptr ? context : QCoreApplication::instance(),
                                  std::move(call), Qt::QueuedConnection);
    }
};

} // namespace halvenmoor::testing
