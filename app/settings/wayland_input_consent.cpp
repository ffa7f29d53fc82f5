#include "app/settings/wayland_input_consent.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "core/settings/user_defaults.hpp"
#include "platform/input/input_reader_client.hpp"

namespace qm {

WaylandInputConsent::Services WaylandInputConsent::Services::system(UserDefaults& defaults) {
    Services services;
    services.probes = InputAccessProbes::system();
    services.allowed = [&defaults] { return defaults.boolean(waylandInputConsentKey); };
    services.setAllowed = [&defaults](bool on) {
        if (on)
            defaults.set(waylandInputConsentKey, Json(true));
        else
            defaults.remove(waylandInputConsentKey);
    };
    services.askPolkit = [] { return checkInputReaderThroughPolkit(inputReaderProgram()); };
    return services;
}

WaylandInputConsent::State WaylandInputConsent::state() const {
    State state;
    state.access = inputAccess(services_.probes, services_.allowed && services_.allowed());
    const bool joined = services_.probes.groupJoinedBeforeLogin && services_.probes.groupJoinedBeforeLogin();
    const std::string relogin = "Your account was added to the \"input\" group: log out and in again to use it.";
    switch (state.access) {
    case InputAccess::readable:
        state.available = true;
        state.status = "Your account may read the keyboards and mice, so recordings get clicks, scrolls and keys.";
        break;
    case InputAccess::throughPolkit:
        state.available = true;
        state.status = "Allowed through polkit: the desktop may ask for an administrator's password when a "
                       "recording starts.";
        state.action = "Stop";
        break;
    case InputAccess::askable:
        state.status = joined ? relogin
                              : "Your account may not read the keyboards and mice. Allow it through polkit, which "
                                "asks for an administrator's password.";
        state.action = "Allow\u2026";
        break;
    case InputAccess::unavailable:
        state.status = joined ? relogin
                              : "Your account may not read the keyboards and mice: add it to the \"input\" group "
                                "(sudo usermod -aG input $USER), then log in again.";
        break;
    }
    return state;
}

std::optional<std::string> WaylandInputConsent::ask() const {
    if (!services_.askPolkit) return "This computer has no polkit to ask.";
    return services_.askPolkit();
}

void WaylandInputConsent::allow() {
    if (services_.setAllowed) services_.setAllowed(true);
}

void WaylandInputConsent::withdraw() {
    if (services_.setAllowed) services_.setAllowed(false);
}

void askInBackground(const std::shared_ptr<WaylandInputConsent>& consent, QObject* receiver,
                     std::function<void(const std::optional<std::string>& refused)> answered) {
    QPointer<QObject> alive(receiver);
    QThreadPool::globalInstance()->start([consent, alive, answered = std::move(answered)] {
        const std::optional<std::string> refused = consent->ask();
        QMetaObject::invokeMethod(qApp, [consent, alive, answered, refused] {
            if (!alive) return;
            if (!refused) consent->allow();
            answered(refused);
        }, Qt::QueuedConnection);
    });
}

}  // namespace qm
