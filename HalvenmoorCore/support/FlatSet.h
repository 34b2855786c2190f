#pragma once

// A hash set for the long lists of the system (a block can hold tens of
// thousands of websites): its keys sit in one array and a table of their
// positions is probed in order, so a key costs no allocation of its own and
// a lookup touches little memory. Keys are small values, such as views of
// texts their owner keeps; they must stay valid while the set is used.

#include <cstddef>
#include <functional>
#include <vector>

namespace halvenmoor {

template <class Key, class Hash = std::hash<Key>> class FlatSet {
  public:
    // Room for `expected` keys without growing.
    explicit FlatSet(std::size_t expected = 0) { resize(slotsFor(expected)); }

    std::size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }

    // True when the key wasn't there and was added.
    bool insert(const Key& key) {
        if ((keys_.size() + 1) * 2 > table_.size()) {
            resize(table_.size() * 2);
        }
        const std::size_t slot = slotOf(key);
        if (table_[slot] != 0) {
            return false;
        }
        keys_.push_back(key);
        table_[slot] = keys_.size();
        return true;
    }

    bool contains(const Key& key) const { return table_[slotOf(key)] != 0; }
    // The key held that equals `key`, or none.
    const Key* find(const Key& key) const {
        const std::size_t held = table_[slotOf(key)];
        return held == 0 ? nullptr : &keys_[held - 1];
    }

  private:
    static std::size_t slotsFor(std::size_t keys) {
        std::size_t slotCount = 16;
        while (slotCount < keys * 2) {
            slotCount *= 2;
        }
        return slotCount;
    }

    // The slot holding the key's position + 1, or the empty slot (0) where
    // it would go. At most half the slots are taken, so one is always empty.
    std::size_t slotOf(const Key& key) const {
        const std::size_t mask = table_.size() - 1;
        std::size_t at = Hash{}(key)&mask;
        while (table_[at] != 0 && !(keys_[table_[at] - 1] == key)) {
            at = (at + 1) & mask;
        }
        return at;
    }

    void resize(std::size_t slotCount) {
        table_.assign(slotCount, 0);
        keys_.reserve(slotCount / 2);
        for (std::size_t index = 0; index < keys_.size(); ++index) {
            table_[slotOf(keys_[index])] = index + 1;
        }
    }

    std::vector<Key> keys_;
    std::vector<std::size_t> table_;
};

} // namespace halvenmoor
