#pragma once

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <vector>

#include <QString>

#include "platform/desktop/NotificationCenter.h"

namespace halvenmoor::testing {

// A notification center that keeps every post as (identifier, title, body).
class RecordingCenter final : public NotificationCenter {
  public:
    void post(const QString& identifier, const QString& title, const QString& body) override {
        posts.emplace_back(identifier, title, body);
    }
    void withdraw(const QString& identifier) override { withdrawn.push_back(identifier); }
    std::vector<QString> identifiers() const {
        std::vector<QString> found;
        for (const auto& post : posts) {
            found.push_back(std::get<0>(post));
        }
        return found;
    }
    // How often a post of this identifier came, as std::count counts.
    std::ptrdiff_t count(const QString& identifier) const {
        return std::count_if(posts.begin(), posts.end(),
                             [&](const auto& post) { return std::get<0>(post) == identifier; });
    }
    std::vector<std::tuple<QString, QString, QString>> posts;
    std::vector<QString> withdrawn;
};

} // namespace halvenmoor::testing
