#pragma once
// A hidden folder beside a target, ".NAME.XXXXXXXX.tmp", in which a writer builds what it
// then moves into place. The writer holds an exclusive lock on the folder for as long as it
// lives; the system drops the lock when the writer ends, however it ends. A later writer to
// the same target removes the folders nobody holds, and only those: an abandoned folder is
// known by its free lock, never guessed from its age.
#include <filesystem>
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

    // Removes the staging folders beside `target` whose writer is gone. Never throws;
    // returns how many were removed.
    static int removeAbandoned(const std::filesystem::path& target);

    // Removes every staging folder this process holds, for a process that must end at once
    // (its threads stuck where they cannot be stopped). Never throws.
    static void removeEveryLiveFolder();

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

}  // namespace qm
