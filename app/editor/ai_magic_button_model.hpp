#pragma once
// What the AI magic button shows and does, without a display: it is working exactly when it
// has a status text; a click while idle calls the action, a click while working does nothing.
#include <functional>
#include <optional>
#include <string>

#include <QColor>

namespace qm {

class AIMagicButtonModel {
public:
    static constexpr double horizontalPadding = 11;
    static constexpr double height = 28;
    static constexpr double cornerRadius = 7;
    static constexpr double itemSpacing = 6;
    // How far the aura reaches beyond the pill: top, left, bottom, right.
    static constexpr double reachTop = 30, reachLeft = 12, reachBottom = 10, reachRight = 12;

    static QColor accentGreen() { return QColor(61, 220, 151); }
    static QColor darkGreen() { return QColor(6, 35, 24); }
    static QColor workingText() { return QColor::fromRgbF(1, 1, 1, 0.94f); }

    explicit AIMagicButtonModel(std::function<void()> action = {}) : action_(std::move(action)) {}

    void setStatus(std::optional<std::string> status) { status_ = std::move(status); }
    const std::optional<std::string>& status() const { return status_; }
    void setHovering(bool hovering) { hovering_ = hovering; }
    bool hovering() const { return hovering_; }

    // False while no AI service address is set: the idle pill then says so before any press.
    void setServiceReady(bool ready) { serviceReady_ = ready; }
    bool serviceReady() const { return serviceReady_; }

    bool working() const { return status_.has_value(); }
    std::string text() const { return working() ? *status_ : serviceReady_ ? "AI magic" : "AI not set up"; }
    std::string accessibleLabel() const { return text(); }
    std::string toolTip() const;
    QColor textColour() const { return working() ? workingText() : darkGreen(); }
    bool showsProgress() const { return working(); }
    float auraIntensity() const;
    double scale() const { return !working() && hovering_ ? 1.03 : 1.0; }

    // A click on the pill: calls the action only while idle. True when it did.
    bool click();

    // The spring of hover changes (response 0.3 s, damping fraction 0.7): the share of the way
    // from the old value to the new one covered `seconds` after the change.
    static double springProgress(double seconds);

private:
    std::function<void()> action_;
    std::optional<std::string> status_;
    bool hovering_ = false;
    bool serviceReady_ = true;
};

}  // namespace qm
