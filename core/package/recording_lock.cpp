#include "core/package/recording_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/package/file_io.hpp"
#include "core/model/log.hpp"

namespace qm {
namespace {

int flockRetrying(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// True when `path` still names the file open on `fd`. A holder that released between our
// open and our lock has unlinked what we locked; locking that orphan would let a second
// take run beside a new holder of a fresh file.
bool stillLinked(int fd, const std::filesystem::path& path) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

namespace detail {

bool heldAfterFailedTest(LockTestStep step, int error) {
    // No lock file (or no package folder): nobody holds it. The would-block error: somebody
    // does. Anything else leaves the answer open, and an open answer must not say "free":
    // recovery would then rewrite a take that may still be running.
    if (step == LockTestStep::open) return !(error == ENOENT || error == ENOTDIR);
    return true;
}

}  // namespace detail

std::unique_ptr<RecordingLock> RecordingLock::make(const ProjectPackage& package) {
    const std::filesystem::path path = package.url / std::string(fileName);
    // A few attempts cover a holder releasing while we open; each one never waits.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Never follow a link planted in a package from elsewhere: the process identifier
        // would be written over whatever it points at.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0) return nullptr;
        if (flockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return nullptr;
        }
        if (!stillLinked(fd, path)) {
            ::flock(fd, LOCK_UN);
            ::close(fd);
            continue;
        }
        // The file holds exactly "<pid>\n"; a longer identifier left by an earlier holder is cut.
        const std::string text = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
        }
        return std::unique_ptr<RecordingLock>(new RecordingLock(fd, path));
    }
    return nullptr;
}

void RecordingLock::release() {
    if (fd_ == -1) return;
    // Unlink while still holding, so nobody can take the lock of a file about to vanish.
    ::unlink(url_.c_str());
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

RecordingLock::~RecordingLock() { release(); }

bool RecordingLock::isHeld(const ProjectPackage& package) {
    const std::filesystem::path path = package.url / std::string(fileName);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return detail::heldAfterFailedTest(LockTestStep::open, errno);
    if (flockRetrying(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return false;
    }
    const int error = errno;
    ::close(fd);
    const bool held = detail::heldAfterFailedTest(LockTestStep::lock, error);
    if (error != EWOULDBLOCK)
        logWarning("package", "Cannot tell whether \"" + path.string() + "\" is held: " + systemErrorText(error));
    return held;
}

}  // namespace qm
