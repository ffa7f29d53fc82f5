// The queue between an export's stages: order and room, a drain at the end of the input, an
// abort that stops both sides at once whichever of them waits.
#include "export/bounded_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qm {
namespace {

// A producer faster than its consumer is held back by the queue's room: never more than the
// capacity waits, nothing is lost or reordered, and closing drains the rest.
TEST(BoundedQueue, HoldsTheProducerBackAndDrainsInOrderWhenClosed) {
    BoundedQueue<int> queue(3);
    std::atomic<int> pushed = 0;
    std::atomic<int> popped = 0;
    std::atomic<int> mostWaiting = 0;
    std::thread producer([&] {
        for (int i = 0; i < 500; ++i) {
            ASSERT_TRUE(queue.push(i));
            const int waiting = ++pushed - popped.load();
            if (waiting > mostWaiting) mostWaiting = waiting;
        }
        queue.close();
    });
    std::vector<int> received;
    while (auto item = queue.pop()) {
        received.push_back(*item);
        ++popped;
    }
    producer.join();
    ASSERT_EQ(received.size(), 500u);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
    // One more than the room: the producer counts its push before the consumer counts its pop.
    EXPECT_LE(mostWaiting.load(), 3 + 1);
    EXPECT_FALSE(queue.push(1)) << "a closed queue takes nothing more";
    EXPECT_FALSE(queue.pop()) << "and, drained, gives nothing more";
}

TEST(BoundedQueue, ClosingHandsOutWhatIsQueuedAndWakesAWaitingConsumer) {
    BoundedQueue<int> queue(0);  // no room means room for one
    EXPECT_TRUE(queue.push(7));
    queue.close();
    EXPECT_EQ(queue.pop(), 7) << "queued before the close: still handed out";
    EXPECT_FALSE(queue.pop());

    BoundedQueue<int> empty(2);
    std::optional<int> got = 1;
    std::thread consumer([&] { got = empty.pop(); });
    empty.close();  // the consumer, waiting or about to, ends with nothing
    consumer.join();
    EXPECT_FALSE(got);
}

// An abort (a cancelled export, a failed stage) drops what is queued and releases a producer
// that waits for room and a consumer that waits for an item.
TEST(BoundedQueue, AbortDropsTheQueuedItemsAndReleasesBothSides) {
    BoundedQueue<int> full(2);
    ASSERT_TRUE(full.push(1));
    ASSERT_TRUE(full.push(2));
    std::optional<bool> third;
    std::thread producer([&] { third = full.push(3); });
    full.abort();
    producer.join();
    ASSERT_TRUE(third);
    EXPECT_FALSE(*third) << "the waiting push fails";
    EXPECT_FALSE(full.pop()) << "the queued items are dropped, not handed out";

    BoundedQueue<int> empty(2);
    std::optional<int> got = 1;
    std::thread consumer([&] { got = empty.pop(); });
    empty.abort();
    consumer.join();
    EXPECT_FALSE(got);
    EXPECT_FALSE(empty.push(4));
}

}  // namespace
}  // namespace qm
