// The window list served to the picker: read off the asking thread, served while younger than
// a tenth of a second, served old while a fresh read runs, and waited for only once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/capture/window_list_cache.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;

// A reader the test lets go one read at a time; each read answers one window numbered after
// the read, or throws when told to.
struct HeldReader {
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    int allowed = 0;
    int freshCalls = 0;
    bool failNext = false;
    int emptyUpTo = 0;  // reads up to this number find no window

    std::vector<ShareableWindow> read() {
        std::unique_lock guard(lock);
        const int number = ++started;
        changed.notify_all();
        changed.wait(guard, [&] { return allowed >= number; });
        if (failNext) {
            failNext = false;
            throw std::runtime_error("no display");
        }
        if (number <= emptyUpTo) return {};
        return {ShareableWindow{static_cast<std::uint32_t>(number), "window", "app", "app", 1, {}, false}};
    }
    void allowOne() {
        std::lock_guard guard(lock);
        ++allowed;
        changed.notify_all();
    }
    // Waits (up to 60 s) until `reads` reads have begun.
    bool waitStarted(int reads) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 60s, [&] { return started >= reads; });
    }
    bool waitFresh(int calls) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 60s, [&] { return freshCalls >= calls; });
    }
    int reads() {
        std::lock_guard guard(lock);
        return started;
    }
};

struct CacheFixture {
    HeldReader reader;
    std::atomic<double> now{100.0};
    WindowListCache cache{[this] { return reader.read(); },
                          [this] {
                              std::lock_guard guard(reader.lock);
                              ++reader.freshCalls;
                              reader.changed.notify_all();
                          },
                          [this] { return now.load(); }};

    std::uint32_t served() {
        const auto list = cache.windows();
        return list.empty() ? 0 : list.front().windowID;
    }
};

TEST(WindowListCache, ServesTheLastListAndRereadsItOffTheAskingThreadWhenOld) {
    CacheFixture f;
    // The picker opens: the first read starts before anyone asks, and the first question
    // waits for it.
    f.cache.refresh();
    ASSERT_TRUE(f.reader.waitStarted(1));
    f.reader.allowOne();
    EXPECT_EQ(f.served(), 1u);
    ASSERT_TRUE(f.reader.waitFresh(1));

    // Younger than a tenth of a second: served as it is, nothing read.
    f.now = 100.09;
    EXPECT_EQ(f.served(), 1u);
    EXPECT_EQ(f.reader.reads(), 1);

    // Older: a fresh read starts, and the old list is served while it runs, however often asked.
    f.now = 100.11;
    EXPECT_EQ(f.served(), 1u);
    ASSERT_TRUE(f.reader.waitStarted(2));
    EXPECT_EQ(f.served(), 1u);
    EXPECT_EQ(f.reader.reads(), 2);
    f.reader.allowOne();
    ASSERT_TRUE(f.reader.waitFresh(2));
    EXPECT_EQ(f.served(), 2u);

    // A read that fails keeps the list before it, and says nothing new.
    f.now = 101.0;
    f.reader.failNext = true;
    EXPECT_EQ(f.served(), 2u);
    ASSERT_TRUE(f.reader.waitStarted(3));
    f.reader.allowOne();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (f.cache.reading() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(f.cache.reading());
    EXPECT_EQ(f.served(), 2u);
    EXPECT_EQ(f.reader.reads(), 3);
    EXPECT_EQ(f.reader.freshCalls, 2);
}

// A list the user is about to see (the Window menu): read anew when older than a tenth of a
// second, waited for, and read once more when it holds no window.
TEST(WindowListCache, AListAboutToShowIsCurrentAndReadOnceMoreWhenEmpty) {
    CacheFixture f;
    f.reader.allowed = 100;
    const auto current = [&f] {
        const auto list = f.cache.currentWindows();
        return list.empty() ? 0u : list.front().windowID;
    };
    EXPECT_EQ(current(), 1u);
    f.now = 100.05;
    EXPECT_EQ(current(), 1u);
    EXPECT_EQ(f.reader.reads(), 1);
    f.now = 100.2;
    EXPECT_EQ(current(), 2u) << "an old list is read anew before it shows";
    f.now = 100.5;
    f.reader.emptyUpTo = 3;
    EXPECT_EQ(current(), 4u) << "a list without windows is read once more";
    EXPECT_EQ(f.reader.reads(), 4);
    f.now = 101.0;
    f.reader.emptyUpTo = 6;
    EXPECT_EQ(current(), 0u) << "twice empty: no windows";
    EXPECT_EQ(f.reader.reads(), 6);
}

}  // namespace
}  // namespace qm
