#pragma once

// The value readers every tool shares: each reads one member of an
// arguments object (or of a lock object) and throws a ControlRefusal that
// names the member when its value has the wrong form. A member that isn't
// there is absent; an explicit null is there, and is of no form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/control/ControlRefusal.h"
#include "HalvenmoorCore/control/JSONValue.h"

namespace halvenmoor {

class ControlArguments {
  public:
    // The object must outlive the reader.
    explicit ControlArguments(const JSONObject& object) : object_(object) {}

    bool has(std::string_view key) const { return object_.contains(key); }
    const JSONValue* value(std::string_view key) const { return object_.find(key); }

    // The first key, in ascending code-point order, that isn't one of names.
    std::optional<std::string> firstUnknownKey(const std::vector<std::string>& names) const;

    // A string, unchanged.
    std::optional<std::string> text(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    // An int, or a double that is a whole number of magnitude below 1e15.
    std::optional<std::int64_t> wholeNumber(std::string_view key) const;
    // An array of strings without those that are blank between spaces and
    // tabs (the rest kept as typed). Absent gives an empty list. One string
    // is refused like any other value: the tools' schemas say these members
    // are arrays, and a client that sends one string where an array belongs
    // has built its call wrongly, so it is told instead of guessed at.
    std::vector<std::string> list(std::string_view key) const;
    // The same, and one string as a list of itself (even when blank): for a
    // member no schema names, taken as chat writes it.
    std::vector<std::string> listOrText(std::string_view key) const;
    // "block": text trimmed of whitespace and line breaks, never empty.
    std::string block() const;

    static ControlRefusal notText(std::string_view key);

  private:
    const JSONObject& object_;
};

} // namespace halvenmoor
