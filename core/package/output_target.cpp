#include "core/package/output_target.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/model/uuid.hpp"
#include "core/package/staging_folder.hpp"

namespace qm {

namespace {

// The path with every link and ".." resolved as far as it exists.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (error) return path.lexically_normal();
    auto out = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : out;
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

FileError writeError(const std::filesystem::path& target, int error) {
    return FileError("Cannot write \"" + target.string() + "\": " + systemErrorText(error));
}

}  // namespace

void checkOutputTarget(const std::filesystem::path& target, const std::vector<std::filesystem::path>& readFrom,
                       OutputKind kind) {
    if (target.empty()) throw OutputRefused("No place to write to was given; choose a file name.");
    const auto where = resolved(target);
    for (const auto& source : readFrom) {
        if (source.empty()) continue;
        const auto input = resolved(source);
        if (!liesWithin(where, input)) continue;
        std::error_code error;
        if (where == input && !std::filesystem::is_directory(input, error)) {
            throw OutputRefused("\"" + target.string() + "\" is the file this is made from; choose another name.");
        }
        throw OutputRefused("\"" + target.string() +
                            "\" is inside the project package being exported; choose a place outside it.");
    }
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return;  // nothing there yet
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(target.c_str(), &st) != 0) {
        throw OutputRefused("\"" + target.string() + "\" is a symbolic link to nothing, so it is left alone.");
    }
    if (kind == OutputKind::file && !S_ISREG(st.st_mode)) {
        throw OutputRefused("\"" + target.string() + "\" exists and is not a regular file, so it is left alone.");
    }
    if (kind == OutputKind::folder && (link || !S_ISDIR(st.st_mode))) {
        throw OutputRefused("\"" + target.string() + "\" exists and is not a folder, so it is left alone.");
    }
}

void writeOutputFile(const std::filesystem::path& target, std::string_view contents) {
    writeFileAtomically(target, contents);
}

void writeOutputThrough(const std::filesystem::path& target,
                        const std::function<void(const std::filesystem::path&)>& write) {
    StagingFolder::removeAbandoned(target);
    StagingFolder staging(target);
    const auto file = staging.path() / "output";
    write(file);
    staging.moveOver(file, target);
}

void writeOutputFolder(const std::filesystem::path& folder,
                       const std::function<void(const std::filesystem::path&)>& fill) {
    StagingFolder::removeAbandoned(folder);
    StagingFolder staging(folder);
    fill(staging.path());
    // Made private; once in place it gets the permissions of any folder the user makes.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ::chmod(staging.path().c_str(), 0777 & ~mask);
    // Swapped in one step where the file system can: the earlier folder then sits at the
    // staging path and goes with it.
    int error = 0;
    bool exchanged = false;
    const auto swapIn = [&] {
        exchanged = ::renameat2(AT_FDCWD, staging.path().c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0;
        if (exchanged) return;
        error = errno;
        if (error == ENOENT) {  // nothing there yet
            error = ::rename(staging.path().c_str(), folder.c_str()) == 0 ? 0 : errno;
            if (error == 0) staging.keep();
        }
    };
    if (!StagingFolder::moveIntoPlace(folder, swapIn)) throw writeError(folder, ECANCELED);
    if (exchanged || error == 0) {
        syncFolder(folderOf(folder));
        return;
    }
    if (error != EINVAL && error != ENOSYS) throw writeError(folder, error);
    // Without an exchange: the earlier folder is moved aside, the new one in, the old removed.
    std::optional<StagingFolder> aside;
    aside.emplace(folder);
    const auto moveAsideAndIn = [&] {
        if (::rename(folder.c_str(), aside->path().c_str()) != 0) {
            error = errno;
            return;
        }
        if (::rename(staging.path().c_str(), folder.c_str()) != 0) {
            error = errno;
            ::rename(aside->path().c_str(), folder.c_str());
            return;
        }
        error = 0;
        staging.keep();
    };
    if (!StagingFolder::moveIntoPlace(folder, moveAsideAndIn)) throw writeError(folder, ECANCELED);
    if (error != 0) throw writeError(folder, error);
    syncFolder(folderOf(folder));
}

}  // namespace qm
