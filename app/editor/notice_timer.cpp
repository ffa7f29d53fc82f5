#include "app/editor/notice_timer.hpp"

namespace qm {

NoticeTimer::NoticeTimer(std::shared_ptr<EditorScheduler> scheduler, std::function<std::optional<std::string>()> current,
                         std::function<void()> clear)
    : scheduler_(std::move(scheduler)), current_(std::move(current)), clear_(std::move(clear)) {}

NoticeTimer::~NoticeTimer() {
    if (timer_) scheduler_->cancel(*timer_);
}

void NoticeTimer::noticeChanged(bool canBeSeen) {
    const auto text = current_();
    if (text != shown_) {
        if (timer_) scheduler_->cancel(*timer_);
        timer_.reset();
        shown_ = text;
        counting_ = false;
    }
    if (!text || counting_ || !canBeSeen) return;
    counting_ = true;
    timer_ = scheduler_->after(lifetime, [this, started = *text] {
        timer_.reset();
        if (current_() == started) clear_();
        // Whatever happened, the next change starts afresh.
        shown_ = current_();
        counting_ = false;
    });
}

}  // namespace qm
