#include "capture/written_take.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "core/capture/capture_error.hpp"
#include "platform/media/media_probe.hpp"

namespace qm {

namespace fs = std::filesystem;

bool mediaHasDuration(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    try {
        const double duration = probeMedia(path).duration;
        return std::isfinite(duration) && duration > 0;
    } catch (const std::exception&) {
        return false;
    }
}

RecordingManifest manifestForWrittenMedia(const ProjectPackage& package, RecordingManifest manifest) {
    if (!manifest.tracks.screen) throw CaptureError::noContent("The recording has no screen video.");
    const auto screenFile = package.trackURL(manifest.tracks.screen->file);
    if (!screenFile) throw CaptureError::noContent("The screen video is empty or unreadable.");
    const double seconds = probeMedia(*screenFile).duration;
    if (!std::isfinite(seconds) || !(seconds > 0.1)) {
        throw CaptureError::noContent("The screen video is empty or unreadable.");
    }
    manifest.duration = seconds;
    const auto holdsMedia = [&](const std::string& file) {
        const auto url = package.trackURL(file);
        return url && mediaHasDuration(*url);
    };
    if (manifest.tracks.camera && !holdsMedia(manifest.tracks.camera->file)) manifest.tracks.camera.reset();
    if (manifest.tracks.mic && !holdsMedia(manifest.tracks.mic->file)) manifest.tracks.mic.reset();
    if (manifest.tracks.system && !holdsMedia(manifest.tracks.system->file)) manifest.tracks.system.reset();
    return manifest;
}

ReservedSpace::ReservedSpace(const ProjectPackage& package, std::uintmax_t bytes) {
    const fs::path path = package.url / std::string(fileName);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool allocated = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) == 0;
    if (!allocated) {
        // A file system without allocation calls: written out, which takes the blocks as well.
        const std::vector<char> zeros(64 * 1024, 0);
        std::uintmax_t written = 0;
        allocated = true;
        while (allocated && written < bytes) {
            const ssize_t n = ::write(fd, zeros.data(), std::min<std::uintmax_t>(zeros.size(), bytes - written));
            allocated = n > 0;
            if (n > 0) written += static_cast<std::uintmax_t>(n);
        }
    }
    ::close(fd);
    if (allocated) {
        path_ = path;
    } else {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

void ReservedSpace::release() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove(path_, ignored);
    path_.clear();
}

void ReservedSpace::removeFrom(const ProjectPackage& package) {
    std::error_code ignored;
    fs::remove(package.url / std::string(fileName), ignored);
}

}  // namespace qm
