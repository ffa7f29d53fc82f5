#pragma once
// A small shared box of a lock and one value, for values the main thread and a capture
// thread share. Every single read and write takes the lock; there is no compound update.
#include <mutex>
#include <utility>

namespace qm {

template <typename T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T value) : stored_(std::move(value)) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    T get() const {
        std::lock_guard guard(lock_);
        return stored_;
    }
    void set(T value) {
        std::lock_guard guard(lock_);
        stored_ = std::move(value);
    }

private:
    mutable std::mutex lock_;
    T stored_{};
};

}  // namespace qm
