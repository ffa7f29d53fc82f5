#include "platform/desktop/trash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

namespace qm {

namespace {

std::filesystem::path homeTrash() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::filesystem::path(data) / "Trash";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".local/share/Trash";
}

std::string percentEncoded(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// Moves `absolute` into `trash` (with files/ and info/ in it), recording `original` as where
// it came from.
bool moveInto(const std::filesystem::path& trash, const std::filesystem::path& absolute, const std::string& original) {
    std::error_code ec;
    std::filesystem::create_directories(trash / "files", ec);
    std::filesystem::create_directories(trash / "info", ec);
    if (ec) return false;

    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info = "[Trash Info]\nPath=" + percentEncoded(original) + "\nDeletionDate=" + date + "\n";

    const std::string base = absolute.filename().string();
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const auto infoPath = trash / "info" / (name + ".trashinfo");
        // The info file is made exclusively first: it reserves the name in the trash.
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        ::close(fd);
        if (written && ::rename(absolute.c_str(), (trash / "files" / name).c_str()) == 0) return true;
        ::unlink(infoPath.c_str());
        return false;
    }
    return false;
}

// The top folder of the file system that holds `path`: the highest folder on its device.
std::filesystem::path volumeTop(const std::filesystem::path& path, dev_t device) {
    std::filesystem::path top = path;
    for (std::filesystem::path up = path.parent_path(); !up.empty(); up = up.parent_path()) {
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        top = up;
        if (up == up.root_path()) break;
    }
    return top;
}

// The trash of the volume at `top`, as the Trash specification lays it out: $top/.Trash/$uid
// when the administrator made a shared, sticky $top/.Trash (a real folder, no link), else
// $top/.Trash-$uid, made for this user alone.
std::filesystem::path volumeTrash(const std::filesystem::path& top) {
    const std::string uid = std::to_string(::getuid());
    struct stat shared {};
    if (::lstat((top / ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const auto mine = top / ".Trash" / uid;
        if (::mkdir(mine.c_str(), 0700) == 0 || errno == EEXIST) return mine;
    }
    const auto own = top / (".Trash-" + uid);
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    return own;
}

}  // namespace

bool moveToTrash(const std::filesystem::path& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec || !std::filesystem::exists(absolute, ec)) return false;
    struct stat item {};
    if (::lstat(absolute.c_str(), &item) != 0) return false;
    // The home trash when the item is on the home trash's volume; otherwise the trash of the
    // item's own volume (a rename never crosses file systems).
    const auto home = homeTrash();
    std::filesystem::create_directories(home, ec);
    struct stat homeStat {};
    if (!ec && ::stat(home.c_str(), &homeStat) == 0 && homeStat.st_dev == item.st_dev)
        return moveInto(home, absolute, absolute.string());
    const auto top = volumeTop(absolute, item.st_dev);
    const auto trash = volumeTrash(top);
    if (trash.empty()) return false;
    return moveInto(trash, absolute, absolute.string());
}

}  // namespace qm
