#pragma once

// A location source the test drives: it counts the fixes asked for and
// hands the store the fixes the test makes.

#include <memory>

#include "platform/desktop/LocationSource.h"

namespace halvenmoor::testing {

class FakeLocation final : public LocationSource {
  public:
    struct Record {
        int requests = 0;
        int permissionAsks = 0;
        int state = authorized;
    };

    explicit FakeLocation(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    void requestFix() override { ++record_->requests; }
    int authorization() const override { return record_->state; }
    void requestAuthorization() override { ++record_->permissionAsks; }

  private:
    std::shared_ptr<Record> record_;
};

} // namespace halvenmoor::testing
