#pragma once
// What a take cut short left on disk: the manifest that matches the media files as written,
// and the room kept aside so that this manifest and the first project can still be saved
// when the disk has filled up.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/package/project_package.hpp"

namespace qm {

// True when a file exists at `path` and reads as media longer than 0 s.
bool mediaHasDuration(const std::filesystem::path& path);

// `manifest` made to match the files as written: its duration the screen video's length, and
// the camera, microphone and system-sound tracks only where their files hold media. Throws
// CaptureError (no content) when the screen video is missing or empty, MediaError when it
// does not read as media.
RecordingManifest manifestForWrittenMedia(const ProjectPackage& package, RecordingManifest manifest);

// A file of `bytes` in the package, allocated on the volume while a take records and given
// back when the take ends, so that the take's own small files can be written after the media
// filled the disk. Making it never fails: without room, nothing is held.
class ReservedSpace {
public:
    static constexpr std::string_view fileName = ".reserved-space";
    static constexpr std::uintmax_t defaultBytes = 1 << 20;

    ReservedSpace() = default;
    ReservedSpace(const ProjectPackage& package, std::uintmax_t bytes = defaultBytes);
    ~ReservedSpace() { release(); }
    ReservedSpace(const ReservedSpace&) = delete;
    ReservedSpace& operator=(const ReservedSpace&) = delete;

    // Gives the room back (removes the file); nothing when none is held.
    void release();
    // Removes a file a take that did not end left behind.
    static void removeFrom(const ProjectPackage& package);
    bool held() const { return !path_.empty(); }

private:
    std::filesystem::path path_;
};

}  // namespace qm
