#pragma once
// The termination signals (see export/termination_signals.hpp) as requests on the main thread:
// the event loop watches the signal pipe, and each signal that arrives is handed to
// `onRequest` there, where it may do anything the program does.
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace qm {

class TerminationRequests : public QObject {
public:
    // Needs an application object; hears nothing unless TerminationSignals::install() ran.
    explicit TerminationRequests(std::function<void(int signal)> onRequest);

private:
    std::function<void(int)> onRequest_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qm
