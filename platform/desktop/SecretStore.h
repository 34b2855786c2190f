#pragma once

#include <functional>
#include <optional>
#include <string>

#include "HalvenmoorCore/support/Base64.h"

class QObject;

namespace halvenmoor {

// Where the keychain keeps its items: generic secrets identified by a
// service name and an account name. The app's store is the desktop's Secret
// Service; tests give an in-memory one. Never a plain file.
//
// Every call returns at once, without running an event loop of its own, and
// reports later through its callback, on the thread that made the call (the
// main thread), never from inside the call. A callback whose `context` is
// gone by then is not called.
class SecretStore {
  public:
    using ReadDone = std::function<void(std::optional<Bytes> value)>;
    using WriteDone = std::function<void(bool stored)>;
    using RemoveDone = std::function<void()>;

    virtual ~SecretStore() = default;
    // The item's bytes; none when it is missing or can't be read.
    virtual void read(const std::string& service, const std::string& account, QObject* context,
                      ReadDone done) = 0;
    // Stores the bytes, replacing an existing item of that service and
    // account in one step; false when nothing was stored (the old item, if
    // any, is left as it was).
    virtual void write(const std::string& service, const std::string& account, const Bytes& value,
                       QObject* context, WriteDone done) = 0;
    // Removes the item; a missing item is not an error.
    virtual void remove(const std::string& service, const std::string& account, QObject* context,
                        RemoveDone done) = 0;
};

} // namespace halvenmoor
