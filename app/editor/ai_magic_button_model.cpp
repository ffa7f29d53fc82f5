#include "app/editor/ai_magic_button_model.hpp"

#include <cmath>
#include <numbers>

#include "core/ai/ai_protocol.hpp"

namespace qm {

std::string AIMagicButtonModel::toolTip() const {
    if (working()) return "Working on it\u2026";
    if (!serviceReady_) return std::string(AIProtocol::notSetUpText);
    return "Let AI decide where to zoom, from the frames and your clicks. Replaces zooms you haven't edited.";
}

float AIMagicButtonModel::auraIntensity() const {
    if (working()) return 0.5f;
    return hovering_ ? 2.0f : 1.0f;
}

bool AIMagicButtonModel::click() {
    if (working() || !action_) return false;
    action_();
    return true;
}

double AIMagicButtonModel::springProgress(double seconds) {
    if (seconds <= 0) return 0;
    const double zeta = 0.7;
    const double omega = 2 * std::numbers::pi / 0.3;
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * seconds) *
                   (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
}

}  // namespace qm
