#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/LoginAgent.h"

namespace halvenmoor::testing {

// A login agent in memory that records what it was asked and can be told
// to fail. The test keeps the state; the keeper owns the agent.
struct AgentState {
    LoginAgent::Status status = LoginAgent::Status::notRegistered;
    bool keepAgent = false;
    bool restartedBySystem = false;
    std::optional<LoginAgentError> failure; // every register and unregister fails with it
    std::filesystem::path program = "/opt/halvenmoor/bin/Halvenmoor";
    std::vector<std::string> calls;
};

class FakeLoginAgent final : public LoginAgent {
  public:
    explicit FakeLoginAgent(std::shared_ptr<AgentState> state) : state_(std::move(state)) {}

    std::filesystem::path program() const override { return state_->program; }
    Status status() const override { return state_->status; }
    std::optional<LoginAgentError> registerAgent() override { return change("register", Status::enabled); }
    std::optional<LoginAgentError> unregisterAgent() override {
        return change("unregister", Status::notRegistered);
    }
    std::optional<LoginAgentError> startAgent() override {
        state_->calls.emplace_back("start");
        return std::nullopt;
    }
    bool restartedBySystem() const override { return state_->restartedBySystem; }
    bool keepAgentInstalled() const override { return state_->keepAgent; }
    bool stopKeepAgent() override {
        state_->calls.emplace_back("stop keep agent");
        return true;
    }

  private:
    std::optional<LoginAgentError> change(const char* call, Status to) {
        state_->calls.emplace_back(call);
        if (state_->failure) {
            return state_->failure;
        }
        state_->status = to;
        return std::nullopt;
    }

    std::shared_ptr<AgentState> state_;
};

} // namespace halvenmoor::testing
