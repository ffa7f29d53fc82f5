#pragma once
// Tells the takes which presses the program's own windows received: every click, wheel turn
// and key that reaches one of its windows (panels, menus, alerts, editors, the tray icon's
// window), with the time it was handled and the display server's stamp, and a beat every 50 ms
// while the interface is handling its events. Installed once on the application.
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

#include "capture/own_input.hpp"

namespace qm {

class OwnInputWatch final : public QObject {
public:
    explicit OwnInputWatch(std::shared_ptr<OwnInput> own, QObject* parent = nullptr);
    ~OwnInputWatch() override;

    // What a press the program's window got tells the takes; none for events that are not presses.
    static std::optional<OwnPress> pressOf(const QEvent& event, std::int64_t host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<OwnInput> own_;
    QTimer beat_;
    std::optional<OwnPress> lastKey_;
};

}  // namespace qm
