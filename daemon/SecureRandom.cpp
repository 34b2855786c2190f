#include "daemon/SecureRandom.h"

#include <algorithm>

#include "HalvenmoorCore/model/Words.h"
#include "HalvenmoorCore/support/Crypto.h"

namespace halvenmoor {

SecureRandom::SecureRandom() : SecureRandom(ByteSource{}) {}

SecureRandom::SecureRandom(ByteSource bytes, const std::vector<std::string>* words)
    : bytes_(bytes ? std::move(bytes)
                   : ByteSource([](std::span<std::uint8_t> out) { secureRandomBytes(out); })),
      words_(words) {}

const std::string& SecureRandom::alphabet() {
    static const std::string symbols = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";
    return symbols;
}

std::vector<std::size_t> SecureRandom::indicesFromBytes(std::span<const std::uint8_t> bytes,
                                                        std::size_t size) {
    if (size == 0) {
        throw std::invalid_argument("There is nothing to pick from.");
    }
    std::vector<std::size_t> indices;
    indices.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto value = static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8));
        indices.push_back(value % size);
    }
    return indices;
}

std::vector<std::size_t> SecureRandom::pickIndices(std::size_t count, std::size_t size) const {
    if (size == 0) {
        throw std::invalid_argument("There is nothing to pick from.");
    }
    std::vector<std::uint8_t> buffer(count * 2, 0);
    // A failing source throws here, so a zero-filled buffer (which would
    // pick the first symbol every time) is never used.
    bytes_(std::span<std::uint8_t>(buffer));
    return indicesFromBytes(buffer, size);
}

std::string SecureRandom::characters(std::int64_t count) const {
    const std::string& symbols = alphabet();
    std::string text;
    text.reserve(static_cast<std::size_t>(count));
    for (const std::size_t index : pickIndices(static_cast<std::size_t>(count), symbols.size())) {
        text += symbols[index];
    }
    return text;
}

std::string SecureRandom::make(ChallengeStyle style, std::int64_t count) {
    if (style == ChallengeStyle::characters) {
        return characters(ChallengeSpec::characterRange.clamp(count));
    }
    const std::int64_t wordCount = ChallengeSpec::wordRange.clamp(count);
    const std::vector<std::string>& words = words_ ? *words_ : Words::all();
    if (words.empty()) {
        return characters(wordCount * 5);
    }
    const std::vector<std::string> picked = pick(static_cast<std::size_t>(wordCount), words);
    std::string text;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += picked[i];
    }
    return text;
}

} // namespace halvenmoor
