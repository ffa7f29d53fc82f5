#include "platform/input/input_reader_rights.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace qm {

std::optional<RightsDrop> plannedRightsDrop(uid_t euid, const char* pkexecUID) {
    if (euid != 0) return RightsDrop{};
    if (!pkexecUID) return RightsDrop{RightsDrop::To::nobody, 0};
    const std::string_view text(pkexecUID);
    unsigned long value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > static_cast<unsigned long>(static_cast<uid_t>(-2)))
        return std::nullopt;
    return RightsDrop{RightsDrop::To::invokingUser, static_cast<uid_t>(value)};
}

bool dropRights(const RightsDrop& drop, std::string& error) {
    const auto fail = [&error](const char* step) {
        error = std::string(step) + ": " + std::strerror(errno);
        return false;
    };
    if (drop.to != RightsDrop::To::keep) {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        const int status = drop.to == RightsDrop::To::nobody
                               ? ::getpwnam_r("nobody", &entry, buffer.data(), buffer.size(), &found)
                               : ::getpwuid_r(drop.uid, &entry, buffer.data(), buffer.size(), &found);
        if (status != 0 || !found) {
            errno = status ? status : ENOENT;
            return fail("no such user");
        }
        const uid_t uid = found->pw_uid;
        const gid_t gid = found->pw_gid;
        if (uid == 0) {
            errno = EPERM;
            return fail("refusing to stay root");
        }
        // The user's own groups; "nobody" keeps none.
        if (drop.to == RightsDrop::To::invokingUser) {
            if (::initgroups(found->pw_name, gid) != 0) return fail("initgroups");
        } else if (::setgroups(0, nullptr) != 0) {
            return fail("setgroups");
        }
        if (::setresgid(gid, gid, gid) != 0) return fail("setresgid");
        if (::setresuid(uid, uid, uid) != 0) return fail("setresuid");
        if (::setuid(0) == 0 || ::geteuid() == 0 || ::getegid() == 0) {
            errno = EPERM;
            return fail("root's rights could be regained");
        }
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return fail("no new privileges");
    return true;
}

}  // namespace qm
