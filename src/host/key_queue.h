// Keys a backend has read but the program has not asked for yet. Fixed size: a person cannot
// type ahead further than a PC's keyboard buffer held, and keys beyond that are dropped.
#pragma once
#include <array>
#include <cstddef>
#include <optional>

#include "host/key.h"

namespace host {

class KeyQueue {
  public:
    static constexpr std::size_t Capacity = 64;

    bool Empty() const { return count_ == 0; }
    void Push(Key key) {
        if (count_ == Capacity) return;
        keys_[(first_ + count_) % Capacity] = key;
        ++count_;
    }
    std::optional<Key> Pop() {
        if (count_ == 0) return std::nullopt;
        const Key key = keys_[first_];
        first_ = (first_ + 1) % Capacity;
        --count_;
        return key;
    }
    void Clear() { first_ = count_ = 0; }

  private:
    std::array<Key, Capacity> keys_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace host
