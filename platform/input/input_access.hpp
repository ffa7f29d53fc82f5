#pragma once
// Whether this account may read the kernel's input devices, and so how a take on a Wayland
// desktop gets its clicks, scrolls and keys: the input reader started directly (the account is
// in the "input" group, or may read the devices otherwise), started through polkit (the user
// allowed that once), from a file of records (QM_INPUT_EVENT_SOURCE, honoured only when set),
// or not at all.
#include <filesystem>
#include <functional>
#include <optional>

namespace qm {

struct InputAccessProbes {
    // The account may read the input devices now (root, the "input" group, or a device node it
    // may read).
    std::function<bool()> accountReadsDevices;
    // The account was added to the "input" group, but this session started before that.
    std::function<bool()> groupJoinedBeforeLogin;
    // pkexec is installed, so the reader can be started through polkit.
    std::function<bool()> polkitAvailable;

    static InputAccessProbes system();
};

enum class InputAccess {
    readable,       // the reader runs with the account's own rights
    throughPolkit,  // the user allowed it: the reader is started through pkexec
    askable,        // not allowed yet; polkit can ask
    unavailable,    // neither: the account has to join the "input" group
};

// `polkitAllowed`: the user once allowed the reader through polkit (the setting).
InputAccess inputAccess(const InputAccessProbes& probes, bool polkitAllowed);

// What a take without them says, in one sentence.
inline constexpr const char* waylandInputMissingSentence =
    "This recording has no clicks, scrolls or keys: allow Quillmere to read them in Settings \u203A Recording.";

// The settings key of that consent.
inline constexpr const char* waylandInputConsentKey = "waylandInputConsent";

// The reader program: beside this program (a build) or where it is installed.
std::filesystem::path inputReaderProgram();
// Where pkexec is; a fixed place, never looked up in PATH.
inline constexpr const char* pkexecProgram = "/usr/bin/pkexec";

// The file named by QM_INPUT_EVENT_SOURCE, when it is set (and not empty).
std::optional<std::filesystem::path> inputEventSourceFile();

}  // namespace qm
