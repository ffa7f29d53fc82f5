#pragma once
// "Clicks and keys on Wayland": the row of the first-run checklist and of Settings › Recording
// that says whether takes on a Wayland desktop get their clicks, scrolls and keys. They come
// from the kernel's input devices, which an account reads as a member of the "input" group;
// otherwise the input reader can be started through polkit, which the user allows here once
// (and can stop again). No widgets: the windows show what this says and call it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/input/input_access.hpp"

class QObject;

namespace qm {

class UserDefaults;

class WaylandInputConsent {
public:
    static constexpr const char* title = "Clicks and keys on Wayland";
    static constexpr const char* explanation =
        "Optional, for zooms where you click, keystroke labels and written guides. Read from the keyboards and "
        "mice only while you record, on this computer only.";

    struct Services {
        InputAccessProbes probes;
        std::function<bool()> allowed;  // the user allowed the reader through polkit
        std::function<void(bool)> setAllowed;
        // Asks polkit once (the desktop asks for a password); none when allowed, else why not.
        std::function<std::optional<std::string>()> askPolkit;

        // This computer's, with the consent kept in `defaults`.
        static Services system(UserDefaults& defaults);
    };

    struct State {
        InputAccess access = InputAccess::unavailable;
        bool available = false;  // takes get clicks and keys
        std::string status;      // what is the case and what to do, one or two sentences
        std::string action;      // the button's title; empty: no button
        friend bool operator==(const State&, const State&) = default;
    };

    explicit WaylandInputConsent(Services services) : services_(std::move(services)) {}

    State state() const;
    // Asks through polkit; blocks until the user answered, so call it off the UI thread. None
    // when allowed, else the sentence to show.
    std::optional<std::string> ask() const;
    // Keeps the answer of ask() (on the UI thread).
    void allow();
    // Takes the consent back: the reader is no longer started through polkit.
    void withdraw();

private:
    Services services_;
};

// Asks on a worker thread (the desktop's password dialog takes its time) and, back on the
// thread of `receiver` while it lives, keeps an answer that allows and hands `answered` the
// refusal's sentence, or none.
void askInBackground(const std::shared_ptr<WaylandInputConsent>& consent, QObject* receiver,
                     std::function<void(const std::optional<std::string>& refused)> answered);

}  // namespace qm
