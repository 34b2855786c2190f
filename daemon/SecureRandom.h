#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "daemon/RandomSource.h"

namespace halvenmoor {

// Challenge texts from the system's secure random bytes: characters from an
// alphabet without look-alike symbols, or words from the word list.
class SecureRandom final : public RandomSource {
  public:
    // Fills the span or throws; the system's source by default.
    using ByteSource = std::function<void(std::span<std::uint8_t>)>;

    SecureRandom();
    // Another byte source or word list, for tests. `words` must outlive this.
    explicit SecureRandom(ByteSource bytes, const std::vector<std::string>* words = nullptr);

    // "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789": no I, O,
    // i, l, o, 0 or 1.
    static const std::string& alphabet();

    // Characters: the count clamped to 16...512. Words: clamped to 3...50 and
    // joined by single spaces, or, with an empty word list, five times as
    // many characters. Throws RandomSourceError when the byte source fails.
    std::string make(ChallengeStyle style, std::int64_t count) override;

    // `count` elements of a non-empty list, each drawn at random, repeats
    // allowed: two bytes per element, read little-endian, modulo the list's
    // length.
    template <class T> std::vector<T> pick(std::size_t count, const std::vector<T>& list) const {
        std::vector<T> picked;
        picked.reserve(count);
        for (const std::size_t index : pickIndices(count, list.size())) {
            picked.push_back(list[index]);
        }
        return picked;
    }

    // The positions that random bytes select in a list of `size` elements.
    static std::vector<std::size_t> indicesFromBytes(std::span<const std::uint8_t> bytes, std::size_t size);

  private:
    std::vector<std::size_t> pickIndices(std::size_t count, std::size_t size) const;
    std::string characters(std::int64_t count) const;

    ByteSource bytes_;
    const std::vector<std::string>* words_;
};

} // namespace halvenmoor
