// The real services: the Qt scheduler's timers and main-thread calls, and the serial queue.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

#include "editor/qt_editor_services.hpp"

namespace qm {
namespace {

bool runEventsUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A copied frame goes onto the clipboard as a picture (PNG) and as TIFF: a baseline file
// whose header, size and pixels are those of the picture.
TEST(PictureClipboard, AFrameIsOfferedAsPNGAndTIFF) {
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(QColor(10, 20, 30));
    picture.setPixelColor(2, 1, QColor(200, 100, 50, 128));
    std::unique_ptr<QMimeData> data(pictureClipboardData(picture));
    EXPECT_TRUE(data->hasImage());
    const QByteArray tiff = data->data("image/tiff");
    ASSERT_EQ(tiff.size(), 154 + 3 * 2 * 4);
    EXPECT_EQ(tiff.left(4), QByteArray("II*\0", 4));
    const auto at = [&](int offset) { return static_cast<unsigned char>(tiff[offset]); };
    EXPECT_EQ(at(154), 10);  // the first pixel, red first
    EXPECT_EQ(at(155), 20);
    EXPECT_EQ(at(156), 30);
    EXPECT_EQ(at(157), 255);
    const int last = 154 + (1 * 3 + 2) * 4;
    EXPECT_EQ(at(last), 200);
    EXPECT_EQ(at(last + 3), 128);
}

TEST(QtScheduler, CallsPostedFromAnyThreadRunOnTheMainThreadInOrder) {
    QtEditorScheduler scheduler;
    std::vector<int> seen;
    bool offMain = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                scheduler.post([&, t, i] {
                    offMain |= QThread::currentThread() != QCoreApplication::instance()->thread();
                    seen.push_back(t * 1000 + i);
                });
        });
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(runEventsUntil([&] { return seen.size() == 400; }));
    EXPECT_FALSE(offMain);
    for (int t = 0; t < 4; ++t) {  // each thread's calls keep their order
        int last = -1;
        for (int v : seen)
            if (v / 1000 == t) {
                EXPECT_GT(v, last);
                last = v;
            }
    }
}

TEST(QtScheduler, TimersFireUnlessCancelled) {
    QtEditorScheduler scheduler;
    int fired = 0, cancelled = 0;
    scheduler.after(0.02, [&] { ++fired; });
    const auto id = scheduler.after(0.02, [&] { ++cancelled; });
    scheduler.cancel(id);
    EXPECT_TRUE(runEventsUntil([&] { return fired == 1; }));
    runEventsUntil([] { return false; }, 60);
    EXPECT_EQ(cancelled, 0);
}

TEST(QtScheduler, ACallHoldingTheLastOwnerOfTheSchedulerReleasesItSafely) {
    struct Owner {
        std::shared_ptr<QtEditorScheduler> scheduler = std::make_shared<QtEditorScheduler>();
    };
    auto owner = std::make_shared<Owner>();
    bool ran = false;
    owner->scheduler->after(10, [] {});
    owner->scheduler->post([owner, &ran] { ran = true; });
    owner.reset();  // only the posted call holds it now
    EXPECT_TRUE(runEventsUntil([&] { return ran; }));
    runEventsUntil([] { return false; }, 50);
}

TEST(SerialQueue, RunsJobsInOrderAndFinishesThemBeforeItGoes) {
    std::vector<int> order;
    {
        ThreadSerialQueue queue;
        for (int i = 0; i < 50; ++i) queue.submit([&order, i] { order.push_back(i); });
    }
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace qm
