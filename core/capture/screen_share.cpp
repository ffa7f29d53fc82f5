#include "core/capture/screen_share.hpp"

#include <cctype>
#include <variant>

#include "core/settings/user_defaults.hpp"

namespace qm {

ScreenShareKind screenShareKindFor(const CaptureTarget& target) {
    return std::holds_alternative<CaptureTarget::Window>(target.value) ? ScreenShareKind::window
                                                                       : ScreenShareKind::screen;
}

const char* restoreTokenKey(ScreenShareKind kind) {
    return kind == ScreenShareKind::window ? "screenCastWindowRestoreToken" : "screenCastRestoreToken";
}

bool isWellFormedRestoreToken(const std::string& token) {
    if (token.size() != 36) return false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? token[i] != '-' : !std::isxdigit(static_cast<unsigned char>(token[i]))) return false;
    }
    return true;
}

ShareChoice shareChoiceFor(const std::string& storedToken) {
    return isWellFormedRestoreToken(storedToken) ? ShareChoice::restoresLast : ShareChoice::asks;
}

ShareChoice storedShareChoice(const UserDefaults& defaults, ScreenShareKind kind) {
    return shareChoiceFor(defaults.text(restoreTokenKey(kind)).value_or(""));
}

void forgetShareChoices(UserDefaults& defaults) {
    for (ScreenShareKind kind : {ScreenShareKind::screen, ScreenShareKind::window})
        if (defaults.contains(restoreTokenKey(kind))) defaults.remove(restoreTokenKey(kind));
}

}  // namespace qm
