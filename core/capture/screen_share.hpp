#pragma once
// What a Wayland desktop shares with a take: a whole screen or one window. The desktop's
// screen-cast portal hands out a restore token for each choice the user made in its dialog;
// a token belongs to the kind of source it was granted for, so one is kept per kind.
#include <optional>
#include <string>

#include "core/capture/capture_request.hpp"

namespace qm {

enum class ScreenShareKind { screen, window };

// A window take shares a window; a display or area take a screen.
ScreenShareKind screenShareKindFor(const CaptureTarget& target);

// The settings key holding the token of one kind: "screenCastRestoreToken" (a screen) or
// "screenCastWindowRestoreToken" (a window).
const char* restoreTokenKey(ScreenShareKind kind);

// Whether the portal would take `token`: it accepts only UUID text (36 characters, hex digits
// in 8-4-4-4-12 groups, either case). Anything else it refuses as malformed, at every take.
bool isWellFormedRestoreToken(const std::string& token);

// What the next take will do about the desktop's dialog.
enum class ShareChoice { restoresLast, asks };
ShareChoice shareChoiceFor(const std::string& storedToken);

class UserDefaults;
// The same for the token of `kind` in a settings store.
ShareChoice storedShareChoice(const UserDefaults& defaults, ScreenShareKind kind);
// Forgets every remembered choice, so that the next take lets the desktop ask again.
void forgetShareChoices(UserDefaults& defaults);

}  // namespace qm
