#pragma once
// The mark of a take in progress: an exclusive advisory lock on the package's
// ".recording.lock", which only a live process can hold. The system drops it when the holder
// ends however it ends, so a package whose manifest still says "recording" and whose lock
// nobody holds belongs to an interrupted take.
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/package/project_package.hpp"

namespace qm {

class RecordingLock {
public:
    static constexpr std::string_view fileName = ".recording.lock";

    // Takes the lock of the package without waiting and writes "<pid>\n" into the file.
    // Null when the lock cannot be taken: no such folder, the file cannot be opened, or
    // another holder, in this or another process, has it (left exactly as it was).
    static std::unique_ptr<RecordingLock> make(const ProjectPackage& package);

    // Deletes the file, then unlocks and closes. Safe to call more than once.
    void release();
    ~RecordingLock();

    RecordingLock(const RecordingLock&) = delete;
    RecordingLock& operator=(const RecordingLock&) = delete;

    // True when a holder in any process has the package's lock right now. Never waits and
    // holds a shared lock only for the test. Answers false only when it is sure nobody holds
    // the lock (no lock file, or the shared lock was granted); when it cannot tell, true.
    static bool isHeld(const ProjectPackage& package);

    int fd() const { return fd_; }
    const std::filesystem::path& url() const { return url_; }

private:
    RecordingLock(int fd, std::filesystem::path url) : fd_(fd), url_(std::move(url)) {}

    int fd_ = -1;
    std::filesystem::path url_;
};

enum class LockTestStep { open, lock };

namespace detail {
// The answer of RecordingLock::isHeld when a step of its test failed with `error` (errno).
bool heldAfterFailedTest(LockTestStep step, int error);
}  // namespace detail

}  // namespace qm
