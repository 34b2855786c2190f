#pragma once

// A location source the test drives: it counts the fixes and permissions
// asked for, and hands its owner the fixes and answers the test makes
// through the record, which outlives the source.

#include <memory>

#include "platform/desktop/LocationSource.h"

namespace halvenmoor::testing {

class FakeLocation final : public LocationSource {
  public:
    struct Record {
        int requests = 0;
        int permissionAsks = 0;
        int state = authorized;
        bool available = true;
        FakeLocation* source = nullptr; // while it lives

        // A fix as the desktop delivers it.
        void deliver(const LocationFix& fix) const {
            if (source != nullptr && source->onFix) {
                source->onFix(fix);
            }
        }
        // The desktop's answer on permission changes.
        void answer(int newState) {
            state = newState;
            if (source != nullptr && source->onAuthorizationChanged) {
                source->onAuthorizationChanged();
            }
        }
    };

    explicit FakeLocation(std::shared_ptr<Record> record) : record_(std::move(record)) {
        record_->source = this;
    }
    ~FakeLocation() override {
        if (record_->source == this) {
            record_->source = nullptr;
        }
    }

    void requestFix() override { ++record_->requests; }
    int authorization() const override { return record_->state; }
    void requestAuthorization() override { ++record_->permissionAsks; }
    bool serviceAvailable() const override { return record_->available; }

  private:
    std::shared_ptr<Record> record_;
};

} // namespace halvenmoor::testing
