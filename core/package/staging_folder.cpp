#include "core/package/staging_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <climits>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include "core/model/uuid.hpp"
#include "core/package/file_io.hpp"

namespace qm {

namespace {

// The temporaries this process holds, for removeEveryLiveFolder.
std::mutex liveMutex;
std::set<std::filesystem::path>& liveFolders() {
    static std::set<std::filesystem::path> folders;
    return folders;
}

// Held while a result is moved into place, and by removeEveryLiveFolder, which sets `ending`:
// after that nothing is moved into place any more.
std::mutex commitMutex;
bool ending = false;
std::optional<std::filesystem::path> watchedResult;
bool watchedResultInPlace = false;

// The same paths in fixed slots that a fault handler can read without locks or allocation.
struct FaultSlot {
    std::atomic<bool> used{false};
    bool folder = true;
    char path[PATH_MAX] = {};
};
FaultSlot faultSlots[8];

void remember(const std::filesystem::path& path, bool folder = true) {
    std::lock_guard lock(liveMutex);
    liveFolders().insert(path);
    const std::string text = path.string();
    if (text.size() >= PATH_MAX) return;
    for (auto& slot : faultSlots) {
        if (slot.used.load()) continue;
        std::memcpy(slot.path, text.c_str(), text.size() + 1);
        slot.folder = folder;
        slot.used.store(true);
        return;
    }
}

void forget(const std::filesystem::path& path) {
    std::lock_guard lock(liveMutex);
    liveFolders().erase(path);
    for (auto& slot : faultSlots) {
        if (slot.used.load() && path.string() == slot.path) slot.used.store(false);
    }
}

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

// The same for a plain file (never a pipe or a device, which could block).
int lockFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, path)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the temporaries in `folder` whose names `matches` accepts and whose lock is free.
template <class Matches>
int removeAbandonedWhere(const std::filesystem::path& folder, const Matches& matches) {
    int removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!matches(name)) continue;
        std::error_code ignored;
        const bool isFolder = it->symlink_status(ignored).type() == std::filesystem::file_type::directory;
        const int fd = isFolder ? lockFolder(it->path()) : lockFile(it->path());
        if (fd < 0) continue;  // a live writer holds it, or it is something else
        if (isFolder ? std::filesystem::remove_all(it->path(), ignored) != static_cast<std::uintmax_t>(-1)
                     : ::unlink(it->path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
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
            remember(path_);
            return;
        }
        error = EAGAIN;
    }
    throw FileError("Cannot write beside \"" + target.string() + "\": " + systemErrorText(error));
}

StagingFolder::~StagingFolder() {
    if (fd_ < 0) return;
    forget(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    ::close(fd_);
}

void StagingFolder::keep() {
    forget(path_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void StagingFolder::moveOver(const std::filesystem::path& file, const std::filesystem::path& target) const {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    int error = synced ? 0 : errno;
    if (synced && !moveIntoPlace(target, [&] { error = ::rename(file.c_str(), target.c_str()) == 0 ? 0 : errno; }))
        error = ECANCELED;
    if (error != 0) throw FileError("Cannot write \"" + target.string() + "\": " + systemErrorText(error));
    syncFolder(folderOf(target));
}

bool StagingFolder::moveIntoPlace(const std::filesystem::path& target, const std::function<void()>& move) {
    std::lock_guard lock(commitMutex);
    if (ending) return false;
    move();
    if (watchedResult && *watchedResult == target) watchedResultInPlace = true;
    return true;
}

void StagingFolder::watchResult(const std::filesystem::path& target) {
    std::lock_guard lock(commitMutex);
    watchedResult = target;
    watchedResultInPlace = false;
}

bool StagingFolder::removeEveryLiveFolder() {
    std::lock_guard commit(commitMutex);
    ending = true;
    std::lock_guard lock(liveMutex);
    for (const auto& path : liveFolders()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    liveFolders().clear();
    for (auto& slot : faultSlots) slot.used.store(false);
    return watchedResultInPlace;
}

bool StagingFolder::anyLiveFolder() {
    for (const auto& slot : faultSlots) {
        if (slot.used.load()) return true;
    }
    return false;
}

void StagingFolder::removeEveryLiveFolderAfterFault() {
    // Raw system calls only: the fault may have struck inside the allocator. The writers put
    // plain files straight into the folder, so one level is all there is.
    for (auto& slot : faultSlots) {
        if (!slot.used.load()) continue;
        if (!slot.folder) {
            ::unlink(slot.path);
            slot.used.store(false);
            continue;
        }
        const int dir = ::open(slot.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir >= 0) {
            alignas(8) char buffer[4096];
            for (long n; (n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0;) {
                for (long at = 0; at < n;) {
                    struct Entry {
                        std::uint64_t inode;
                        std::int64_t offset;
                        unsigned short length;
                        unsigned char type;
                        char name[1];
                    };
                    const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
                    const bool dots = entry->name[0] == '.' &&
                                      (entry->name[1] == '\0' || (entry->name[1] == '.' && entry->name[2] == '\0'));
                    if (!dots) ::unlinkat(dir, entry->name, 0);
                    at += entry->length;
                }
            }
            ::close(dir);
        }
        ::rmdir(slot.path);
        slot.used.store(false);
    }
}

int StagingFolder::removeAbandoned(const std::filesystem::path& target) {
    const std::string prefix = namePrefix(target);
    return removeAbandonedWhere(folderOf(target), [&](const std::string& name) {
        return name.compare(0, prefix.size(), prefix) == 0 && hasStagingSuffix(name, prefix.size());
    });
}

int StagingFolder::removeAbandonedIn(const std::filesystem::path& folder) {
    return removeAbandonedWhere(folder, [](const std::string& name) {
        return name.size() > suffixLength + 1 && name.front() == '.' && hasStagingSuffix(name, name.size() - suffixLength);
    });
}

StagingFile::StagingFile(const std::filesystem::path& target) {
    const auto folder = folderOf(target);
    const std::string prefix = StagingFolder::namePrefix(target);
    int error = 0;
    // As with a folder: a cleaner may take the lock of a file in the instant between its
    // creation and its locking here, and remove it; then another name is tried.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto candidate = folder / (prefix + "." + Uuid::random().toString().substr(0, 8) + ".tmp");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST) continue;
            break;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, candidate)) {
            fd_ = fd;
            path_ = candidate;
            remember(path_, false);
            return;
        }
        ::close(fd);
        error = EAGAIN;
    }
    throw FileError("Cannot write \"" + target.string() + "\": " + systemErrorText(error));
}

StagingFile::~StagingFile() {
    if (fd_ < 0) return;
    forget(path_);
    ::unlink(path_.c_str());
    ::close(fd_);
}

void StagingFile::moveOver(const std::filesystem::path& target) {
    int error = 0;
    if (!StagingFolder::moveIntoPlace(target, [&] { error = ::rename(path_.c_str(), target.c_str()) == 0 ? 0 : errno; }))
        error = ECANCELED;
    if (error != 0) throw FileError("Cannot write \"" + target.string() + "\": " + systemErrorText(error));
    // The lock ends only now: until the rename no cleaner could take the file.
    forget(path_);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace qm
