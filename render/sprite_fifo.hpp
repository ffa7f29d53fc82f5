#pragma once
// A small cache of painted sprites that forgets the one made earliest once it holds more
// than its capacity. A hit does not change the order. Keys need only equality; caches hold
// a few dozen entries, so lookups are a linear scan.
#include <cstddef>
#include <deque>
#include <utility>

namespace qm {

template <class Key, class Value>
class SpriteFifo {
public:
    explicit SpriteFifo(std::size_t capacity) : capacity_(capacity) {}

    const Value* find(const Key& key) const {
        for (const auto& entry : entries_)
            if (entry.first == key) return &entry.second;
        return nullptr;
    }

    // Stores a new entry (the key must not be present) and evicts the oldest beyond capacity.
    const Value& insert(Key key, Value value) {
        entries_.emplace_back(std::move(key), std::move(value));
        if (entries_.size() > capacity_) entries_.pop_front();
        return entries_.back().second;
    }

    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    std::size_t capacity_;
    std::deque<std::pair<Key, Value>> entries_;
};

}  // namespace qm
