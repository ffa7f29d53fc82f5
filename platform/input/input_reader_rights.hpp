#pragma once
// The rights of the input reader. Started through pkexec it runs as root only to open the
// input devices, then becomes the user who asked for it (pkexec names that user in PKEXEC_UID);
// started as root otherwise it becomes the unprivileged "nobody". Once changed it cannot change
// back, and it gains nothing by running other programs.
#include <optional>
#include <string>
#include <sys/types.h>

namespace qm {

struct RightsDrop {
    enum class To { keep, invokingUser, nobody };
    To to = To::keep;
    uid_t uid = 0;  // invokingUser: the user to become
    friend bool operator==(const RightsDrop&, const RightsDrop&) = default;
};

// What to drop to, for a process running with effective user `euid` and the PKEXEC_UID value it
// was given (none when not set). A value that is not a user number other than root's is
// refused: none.
std::optional<RightsDrop> plannedRightsDrop(uid_t euid, const char* pkexecUID);

// Carries the drop out: the user's groups, group and user, real, effective and saved; then no
// new rights through exec. False, with the reason in `error`, when any step fails or root's
// rights could be regained.
bool dropRights(const RightsDrop& drop, std::string& error);

}  // namespace qm
