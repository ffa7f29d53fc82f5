#include "app/shell/termination_requests.hpp"

#include "export/termination_signals.hpp"

namespace qm {

TerminationRequests::TerminationRequests(std::function<void(int signal)> onRequest) : onRequest_(std::move(onRequest)) {
    const int pipe = TerminationSignals::descriptor();
    if (pipe < 0) return;
    // One that arrived before the loop watched the pipe is not missed: the pipe still holds it.
    notifier_ = std::make_unique<QSocketNotifier>(pipe, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        while (const int signal = TerminationSignals::take()) onRequest_(signal);
    });
}

}  // namespace qm
