#include "app/editor/notice_timer.hpp"

namespace qm {

NoticeTimer::NoticeTimer(std::shared_ptr<EditorScheduler> scheduler, std::function<std::optional<std::string>()> current,
                         std::function<void()> clear)
    : scheduler_(std::move(scheduler)), current_(std::move(current)), clear_(std::move(clear)) {}

NoticeTimer::~NoticeTimer() {
    if (timer_) scheduler_->cancel(*timer_);
}

void NoticeTimer::noticeChanged() {
    const auto text = current_();
    if (text == shown_) return;
    if (timer_) scheduler_->cancel(*timer_);
    timer_.reset();
    shown_ = text;
    if (!text) return;
    timer_ = scheduler_->after(lifetime, [this, started = *text] {
        timer_.reset();
        if (current_() == started) clear_();
        // Whatever happened, the next change starts afresh.
        shown_ = current_();
    });
}

}  // namespace qm
