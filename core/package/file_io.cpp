#include "core/package/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/model/uuid.hpp"
#include "core/package/staging_folder.hpp"

namespace qm {

std::string systemErrorText(int error) { return std::strerror(error); }

std::optional<std::string> writeProblemIn(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return error.message();
    const auto probe = folder / (".quillmere-write-check-" + Uuid::random().toString().substr(0, 8));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return systemErrorText(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::filesystem::path withoutTrailingSeparator(const std::filesystem::path& path) {
    return path.has_filename() ? path : path.parent_path();
}

bool liesWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

namespace {

FileError readError(const std::filesystem::path& path, const std::string& reason) {
    return FileError("Cannot read \"" + path.string() + "\": " + reason);
}

}  // namespace

int openRegularFile(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw readError(path, systemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw readError(path, systemErrorText(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw readError(path, "not a regular file");
    }
    // Reads of a regular file never block; the flag is dropped all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void requireRegularFile(const std::filesystem::path& path) { ::close(openRegularFile(path)); }

std::string readWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
    const int fd = openRegularFile(path);
    auto tooLarge = [&] {
        ::close(fd);
        return readError(path, "the file is larger than " + std::to_string(maxBytes) + " bytes");
    };
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes) throw tooLarge();
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            throw readError(path, systemErrorText(error));
        }
        if (n == 0) break;
        // A file can grow while it is read.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) throw tooLarge();
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
    const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // What a writer of this file left when it was killed goes first.
    StagingFolder::removeAbandoned(path);
    // The name stays within the longest a file name may be, however long the target's is.
    StagingFile temp(path);
    auto fail = [&](int error) { throw FileError("Cannot write \"" + path.string() + "\": " + systemErrorText(error)); };
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(temp.descriptor(), contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(temp.descriptor()) != 0) fail(errno);
    temp.moveOver(path);
    // Make the rename itself durable.
    const int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        ::fsync(dirfd);
        ::close(dirfd);
    }
}

}  // namespace qm
