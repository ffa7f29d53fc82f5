#pragma once
// Splicing a newly recorded take into a project's recording: the media tracks joined around
// the replaced stretch, the input logs, cursor images and flags merged, the project moved to
// match, and one backup of the recording and the project kept so the last splice can be
// undone.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/model/geometry.hpp"
#include "core/model/project.hpp"
#include "core/package/project_package.hpp"

namespace qm {

class RetakeError : public std::runtime_error {
public:
    enum class Kind { exportFailed, noScreen, noBackup };

    // "Could not join the new take: " followed by the message.
    static RetakeError exportFailed(const std::string& message);
    // "The recording has no screen track."
    static RetakeError noScreen();
    // "There's no earlier recording to go back to."
    static RetakeError noBackup();

    Kind kind() const { return kind_; }

private:
    RetakeError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind_;
};

struct RetakeSplicer {
    static constexpr std::string_view backupFolder = "recording-before-retake";
    static constexpr std::string_view backupProject = "project-before-retake.json";

    using Progress = std::function<void(double fraction)>;

    // Replaces [range.start, range.end) of the package's recording with the whole take and
    // returns the new project, already saved. Reads the take's package and never changes it.
    // Every new file is written into a private working folder inside the package first; the
    // package changes only when all of them are complete, by renames that are undone when one
    // fails, so a failed splice leaves the package exactly as it was. Throws RetakeError, the
    // loaders' and the media layer's errors, and FileError.
    static Project splice(const ProjectPackage& package, const Project& project, const ProjectPackage& take,
                          const TimeRange& range, const Progress& progress = {});

    // Called with the name of each step of a splice before it runs ("join", "cursors",
    // "stage", "media", "logs", "manifest", "project", "commit"); a test makes a step fail
    // by throwing from it.
    static inline std::function<void(std::string_view step)> stepHook;

    // True when a backup of the recording before the last splice exists.
    static bool hasBackup(const ProjectPackage& package);

    // Puts the backup back in place of the recording (and project.json) and returns the
    // restored project. Throws RetakeError::noBackup when there is none, changing nothing.
    static Project undo(const ProjectPackage& package);
};

}  // namespace qm
