#pragma once
// The notice banner's self-clearing: five seconds after a text first shows, it is cleared,
// unless another text replaced it meanwhile. Setting the same text again does not restart
// the five seconds; a new text does. A text that cannot be seen yet (the window is not on
// screen, or a modal sheet covers it) waits: its five seconds start when it can.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/editor_services.hpp"

namespace qm {

class NoticeTimer {
public:
    static constexpr double lifetime = 5.0;

    // `current` reads the document's notice; `clear` sets it to none.
    NoticeTimer(std::shared_ptr<EditorScheduler> scheduler, std::function<std::optional<std::string>()> current,
                std::function<void()> clear);
    ~NoticeTimer();

    // Called whenever the notice, or whether the banner can be seen, may have changed.
    void noticeChanged(bool canBeSeen = true);

private:
    std::shared_ptr<EditorScheduler> scheduler_;
    std::function<std::optional<std::string>()> current_;
    std::function<void()> clear_;
    std::optional<std::string> shown_;
    bool counting_ = false;  // the five seconds of shown_ have started
    std::optional<EditorScheduler::TimerId> timer_;
};

}  // namespace qm
