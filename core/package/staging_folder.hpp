#pragma once
// The temporaries beside a target, ".NAME.XXXXXXXX.tmp": a hidden folder in which a writer
// builds what it then moves into place (StagingFolder), or a hidden file written whole and
// then renamed over the target (StagingFile). The writer holds an exclusive lock on its
// temporary for as long as it lives; the system drops the lock when the writer ends, however
// it ends (a crash, SIGKILL, a power cut). A later writer to the same target removes the
// temporaries nobody holds, and only those: an abandoned one is known by its free lock, never
// guessed from its age.
#include <filesystem>
#include <functional>
#include <string>

namespace qm {

class StagingFolder {
public:
    // Creates and locks a fresh folder beside `target`. Its name is the target's own with a
    // dot in front and ".XXXXXXXX.tmp" behind, the target's name shortened (at a character
    // boundary) when that would make it longer than a file name may be. Throws FileError.
    explicit StagingFolder(const std::filesystem::path& target);
    // Removes the folder and everything in it, unless it was kept.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The folder itself has been moved into place: it is no longer removed, and its lock
    // is released.
    void keep();

    // Moves `file`, inside the folder, over `target` once its contents are on storage, and
    // makes the rename durable. Throws FileError naming `target`.
    void moveOver(const std::filesystem::path& file, const std::filesystem::path& target) const;

    // Removes the temporaries (folders and files) beside `target` whose writer is gone. Never
    // throws; returns how many were removed.
    static int removeAbandoned(const std::filesystem::path& target);
    // The same for every target in `folder`: for the program's own folders (a package, the
    // settings, the presets), where nothing else names its files so. Never throws.
    static int removeAbandonedIn(const std::filesystem::path& folder);

    // Removes every temporary this process holds, for a process that must end at once (its
    // threads stuck where they cannot be stopped, or a signal that ends it). From then on no
    // result of this process is moved into place (see moveIntoPlace). Never throws. True when
    // the result named to watchResult had been moved into place before.
    static bool removeEveryLiveFolder();

    // Runs `move`, the rename that puts a finished result at `target`, unless the process has
    // begun to end through removeEveryLiveFolder: a result is then either wholly in place
    // before that removal or never. False when `move` was not run.
    static bool moveIntoPlace(const std::filesystem::path& target, const std::function<void()>& move);

    // Names the one result of a program (as its writer will name it), so that a program
    // ending on a signal knows whether its result is already in place.
    static void watchResult(const std::filesystem::path& target);

    // The same from a handler of a fatal signal (a crash): only calls that are safe there.
    static void removeEveryLiveFolderAfterFault();

    // Whether this process holds a staging folder: its work is under way, not finished.
    static bool anyLiveFolder();

    // The part of the folder's name before ".XXXXXXXX.tmp": "." and the (shortened) name.
    static std::string namePrefix(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

class StagingFile {
public:
    // Creates and locks a fresh empty file beside `target`, named as a staging folder is.
    // Throws FileError naming `target`.
    explicit StagingFile(const std::filesystem::path& target);
    // Removes the file unless it was moved over its target.
    ~StagingFile();
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Open for writing.
    int descriptor() const { return fd_; }

    // Renames the file over `target` (its contents must be on storage) and gives it up; the
    // lock lasts until the rename is done. Throws FileError naming `target`.
    void moveOver(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace qm
