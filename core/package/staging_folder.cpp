#include "core/package/staging_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

#include "core/model/uuid.hpp"
#include "core/package/file_io.hpp"

namespace qm {

namespace {

constexpr std::size_t suffixLength = 13;  // ".XXXXXXXX.tmp"

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool hasStagingSuffix(std::string_view name, std::size_t at) {
    if (name.size() != at + suffixLength || name[at] != '.' || name.substr(at + 9) != ".tmp") return false;
    for (std::size_t i = at + 1; i < at + 9; ++i) {
        if (!isHex(name[i])) return false;
    }
    return true;
}

bool sameFile(int fd, const std::filesystem::path& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Opens a folder (never through a symbolic link) and takes its lock without waiting.
int lockFolder(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, path)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::string StagingFolder::namePrefix(const std::filesystem::path& target) {
    std::string name = target.filename().string();
    const std::size_t room = NAME_MAX - 1 - suffixLength;
    if (name.size() > room) {
        std::size_t cut = room;
        // Never cut a UTF-8 sequence in two: step back over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return "." + name;
}

StagingFolder::StagingFolder(const std::filesystem::path& target) {
    const auto folder = folderOf(target);
    const std::string prefix = namePrefix(target);
    int error = 0;
    // A cleaner of another writer may lock a folder in the instant between its creation and
    // its locking here, and remove it: then try another name.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto candidate = folder / (prefix + "." + Uuid::random().toString().substr(0, 8) + ".tmp");
        if (::mkdir(candidate.c_str(), 0700) != 0) {
            error = errno;
            if (error == EEXIST) continue;
            break;
        }
        fd_ = lockFolder(candidate);
        if (fd_ >= 0) {
            path_ = candidate;
            return;
        }
        error = EAGAIN;
    }
    throw FileError("Cannot write beside \"" + target.string() + "\": " + systemErrorText(error));
}

StagingFolder::~StagingFolder() {
    if (fd_ < 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    ::close(fd_);
}

void StagingFolder::keep() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void StagingFolder::moveOver(const std::filesystem::path& file, const std::filesystem::path& target) const {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced || ::rename(file.c_str(), target.c_str()) != 0)
        throw FileError("Cannot write \"" + target.string() + "\": " + systemErrorText(errno));
    syncFolder(folderOf(target));
}

int StagingFolder::removeAbandoned(const std::filesystem::path& target) {
    const auto folder = folderOf(target);
    const std::string prefix = namePrefix(target);
    int removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !hasStagingSuffix(name, prefix.size())) continue;
        const int fd = lockFolder(it->path());
        if (fd < 0) continue;  // a live writer holds it, or it is not a folder
        std::error_code ignored;
        if (std::filesystem::remove_all(it->path(), ignored) != static_cast<std::uintmax_t>(-1)) ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace qm
