// The notice banner clears a notice five seconds after it first showed.
#include <gtest/gtest.h>

#include "app/editor/notice_timer.hpp"
#include "editor/editor_fixture.hpp"

namespace qm {
namespace {

struct NoticeFixture : ::testing::Test {
    std::shared_ptr<testing::FakeScheduler> scheduler = std::make_shared<testing::FakeScheduler>();
    std::optional<std::string> notice;
    NoticeTimer timer{scheduler, [this] { return notice; }, [this] { post(std::nullopt); }};
    void post(std::optional<std::string> text) {
        notice = std::move(text);
        timer.noticeChanged();
    }
};

TEST_F(NoticeFixture, ANoticeClearsItselfAfterFiveSeconds) {
    post("Frame copied to the clipboard.");
    scheduler->advance(4.9);
    EXPECT_TRUE(notice);
    scheduler->advance(0.2);
    EXPECT_FALSE(notice);
}

TEST_F(NoticeFixture, ALaterNoticeGetsItsOwnFiveSeconds) {
    post("A");
    scheduler->advance(3);
    post("B");
    scheduler->advance(2.5);  // A's time is up, B stays
    EXPECT_EQ(notice, "B");
    scheduler->advance(2.4);
    EXPECT_EQ(notice, "B");
    scheduler->advance(0.2);  // 5 s after B
    EXPECT_FALSE(notice);
}

TEST_F(NoticeFixture, TheSameTextAgainDoesNotRestartTheTime) {
    post("Saved.");
    scheduler->advance(2);
    post("Saved.");
    scheduler->advance(3.1);
    EXPECT_FALSE(notice);
}

TEST_F(NoticeFixture, DismissingLeavesNoTimerForTheNextNotice) {
    post("A");
    scheduler->advance(1);
    post(std::nullopt);  // the dismiss button
    EXPECT_EQ(scheduler->pendingTimers(), 0u);
    scheduler->advance(1);
    post("B");
    scheduler->advance(4.5);  // A would have expired here
    EXPECT_EQ(notice, "B");
    // An empty text is a notice like any other.
    post("");
    scheduler->advance(5.1);
    EXPECT_FALSE(notice);
}

TEST_F(NoticeFixture, ANoticeThatCannotBeSeenYetGetsItsFiveSecondsOnceItShows) {
    // Set while the window opens, or under a modal sheet: the time waits for the banner.
    notice = "The old file is kept as project.unreadable.json.";
    timer.noticeChanged(false);
    scheduler->advance(8);
    timer.noticeChanged(false);  // anything else published meanwhile
    scheduler->advance(8);
    EXPECT_TRUE(notice) << "never seen, never cleared";
    timer.noticeChanged(true);  // the window shows, or the sheet closes
    scheduler->advance(4.9);
    EXPECT_TRUE(notice);
    timer.noticeChanged(false);  // a sheet over it once counting started changes nothing
    scheduler->advance(0.2);
    EXPECT_FALSE(notice);
}

}  // namespace
}  // namespace qm
