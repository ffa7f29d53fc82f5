#include "platform/input/input_access.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/input/input_devices.hpp"

namespace qm {

namespace {

std::optional<gid_t> inputGroup() {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrnam_r("input", &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    return found->gr_gid;
}

std::vector<gid_t> processGroups() {
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0 && ::getgroups(count, groups.data()) < 0) groups.clear();
    groups.push_back(::getegid());
    return groups;
}

// The groups the account gets at its next login, from the group database.
std::vector<gid_t> accountGroups() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return {};
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

bool contains(const std::vector<gid_t>& groups, std::optional<gid_t> wanted) {
    return wanted && std::find(groups.begin(), groups.end(), *wanted) != groups.end();
}

}  // namespace

InputAccessProbes InputAccessProbes::system() {
    InputAccessProbes probes;
    probes.accountReadsDevices = [] {
        if (::geteuid() == 0 || contains(processGroups(), inputGroup())) return true;
        for (const auto& node : inputDeviceNodes("/dev/input"))
            if (::access(node.c_str(), R_OK) == 0) return true;
        return false;
    };
    probes.groupJoinedBeforeLogin = [] {
        const auto group = inputGroup();
        return !contains(processGroups(), group) && contains(accountGroups(), group);
    };
    probes.polkitAvailable = [] { return ::access(pkexecProgram, X_OK) == 0; };
    return probes;
}

InputAccess inputAccess(const InputAccessProbes& probes, bool polkitAllowed) {
    if (probes.accountReadsDevices && probes.accountReadsDevices()) return InputAccess::readable;
    if (probes.polkitAvailable && probes.polkitAvailable())
        return polkitAllowed ? InputAccess::throughPolkit : InputAccess::askable;
    return InputAccess::unavailable;
}

std::filesystem::path inputReaderProgram() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path() : program.parent_path();
    const std::filesystem::path beside = folder / "qm-input-reader";
    if (std::filesystem::exists(beside, error)) return beside;
    return folder.parent_path() / QM_INPUT_READER_RELATIVE;
}

std::optional<std::filesystem::path> inputEventSourceFile() {
    const char* value = std::getenv("QM_INPUT_EVENT_SOURCE");
    if (!value || !*value) return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace qm
