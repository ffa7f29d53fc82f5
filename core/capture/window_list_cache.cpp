#include "core/capture/window_list_cache.hpp"

#include <chrono>

namespace qm {

WindowListCache::WindowListCache(Reader reader, std::function<void()> fresh, Clock now)
    : reader_(std::move(reader)), fresh_(std::move(fresh)), now_(std::move(now)) {
    if (!now_) {
        now_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
}

WindowListCache::~WindowListCache() {
    std::unique_lock guard(lock_);
    done_.wait(guard, [this] { return !reading_; });
    guard.unlock();
    if (thread_.joinable()) thread_.join();
}

std::vector<ShareableWindow> WindowListCache::windows() {
    std::unique_lock guard(lock_);
    if (!list_ || now_() - readAt_ >= maxAge) startLocked(guard);
    if (!ended_) done_.wait(guard, [this] { return ended_; });
    return list_ ? *list_ : std::vector<ShareableWindow>{};
}

std::vector<ShareableWindow> WindowListCache::currentWindows() {
    std::unique_lock guard(lock_);
    // A read that runs began before this ask: it ends first, and counts only while it is young.
    done_.wait(guard, [this] { return !reading_; });
    const auto readAgain = [&] {
        const std::uint64_t before = reads_;
        startLocked(guard);
        done_.wait(guard, [&] { return reads_ > before && !reading_; });
    };
    if (!list_ || now_() - readAt_ >= maxAge) readAgain();
    if (!list_ || list_->empty()) readAgain();
    return list_ ? *list_ : std::vector<ShareableWindow>{};
}

void WindowListCache::refresh() {
    std::unique_lock guard(lock_);
    startLocked(guard);
}

bool WindowListCache::reading() const {
    std::lock_guard guard(lock_);
    return reading_;
}

void WindowListCache::startLocked(std::unique_lock<std::mutex>& guard) {
    if (reading_) return;
    reading_ = true;
    // The thread of the read before has ended its work; it is only collected here.
    std::thread previous = std::move(thread_);
    guard.unlock();
    if (previous.joinable()) previous.join();
    guard.lock();
    thread_ = std::thread([this] { read(); });
}

void WindowListCache::read() {
    const double began = now_();
    std::optional<std::vector<ShareableWindow>> found;
    try {
        found = reader_();
    } catch (const std::exception&) {
        found.reset();
    }
    const bool stored = found.has_value();
    {
        std::lock_guard guard(lock_);
        // A failed read keeps the list before it, served for another maxAge.
        if (stored) list_ = std::move(found);
        readAt_ = began;
        reading_ = false;
        ended_ = true;
        ++reads_;
    }
    done_.notify_all();
    if (stored && fresh_) fresh_();
}

}  // namespace qm
