#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

using Bytes = std::vector<std::uint8_t>;

// Standard alphabet with padding.
std::string base64Encode(const Bytes& bytes);
// Refuses anything but canonical padded standard base64.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace halvenmoor
