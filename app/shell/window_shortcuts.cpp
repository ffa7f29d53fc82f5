#include "app/shell/window_shortcuts.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include "app/settings/shortcut_capture.hpp"

namespace qm {

namespace {

class WindowShortcutGrabber : public QObject, public HotkeyGrabber {
public:
    WindowShortcutGrabber() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    ~WindowShortcutGrabber() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }

    bool available() const override { return true; }
    GrabResult grab(std::uint32_t number, const KeyCombo& combo) override {
        claimed_[number] = combo;
        return GrabResult::grabbed;
    }
    void release(std::uint32_t number) override { claimed_.erase(number); }
    void setPressHandler(std::function<void(std::uint32_t)> handler) override { handler_ = std::move(handler); }

protected:
    // A combination of the program's windows goes to the hot key, never to the focused button
    // or field (a ShortcutOverride is what Qt asks before it hands a key to a control).
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        // Only the window's own delivery counts, not each widget it passes through.
        if (!watched->isWidgetType() && !watched->isWindowType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat()) return false;
        const auto code = storedKeyCodeFor(key->key(), key->nativeVirtualKey());
        if (!code) return false;
        const KeyCombo pressed{*code, storedModifiersFor(static_cast<std::uint32_t>(key->modifiers()))};
        for (const auto& [number, combo] : claimed_) {
            if (!(combo == pressed)) continue;
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();  // the key press follows and comes here, not to a shortcut
                return true;
            }
            if (handler_) handler_(number);
            return true;
        }
        return false;
    }

private:
    std::map<std::uint32_t, KeyCombo> claimed_;
    std::function<void(std::uint32_t)> handler_;
};

}  // namespace

std::unique_ptr<HotkeyGrabber> makeWindowShortcutGrabber() { return std::make_unique<WindowShortcutGrabber>(); }

}  // namespace qm
