#include "core/package/cursor_log.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/package/file_io.hpp"
#include "core/model/log.hpp"

namespace qm {
namespace {

constexpr std::string_view logCategory = "cursor-log";

void putLE(std::uint8_t* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t getLE(const std::uint8_t* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{in[i]} << (8 * i);
    return value;
}

// All exponent bits set means NaN or infinity.
bool finiteBits64(std::uint64_t bits) { return ((bits >> 52) & 0x7FF) != 0x7FF; }
bool finiteBits32(std::uint32_t bits) { return ((bits >> 23) & 0xFF) != 0xFF; }

}  // namespace

// ---- Codec -------------------------------------------------------------------------------

void CursorLogCodec::encode(const CursorEvent& e, std::vector<std::uint8_t>& into) {
    std::uint8_t r[recordSize];
    putLE(r + 0, std::bit_cast<std::uint64_t>(e.t), 8);
    putLE(r + 8, std::bit_cast<std::uint32_t>(e.x), 4);
    putLE(r + 12, std::bit_cast<std::uint32_t>(e.y), 4);
    putLE(r + 16, e.cursorID, 2);
    r[18] = static_cast<std::uint8_t>(e.kind);
    r[19] = e.button;
    putLE(r + 20, static_cast<std::uint16_t>(e.dx), 2);
    putLE(r + 22, static_cast<std::uint16_t>(e.dy), 2);
    into.insert(into.end(), r, r + recordSize);
}

std::vector<CursorEvent> CursorLogCodec::decode(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size() / recordSize;
    std::vector<CursorEvent> events;
    events.reserve(n);
    bool sorted = true;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* r = bytes.data() + i * recordSize;
        const std::uint64_t tBits = getLE(r, 8);
        const auto xBits = static_cast<std::uint32_t>(getLE(r + 8, 4));
        const auto yBits = static_cast<std::uint32_t>(getLE(r + 12, 4));
        const auto kind = CursorEvent::kindFromRaw(r[18]);
        if (!finiteBits64(tBits) || !finiteBits32(xBits) || !finiteBits32(yBits) || !kind) continue;
        CursorEvent e;
        e.t = std::bit_cast<double>(tBits);
        e.x = std::bit_cast<float>(xBits);
        e.y = std::bit_cast<float>(yBits);
        e.cursorID = static_cast<std::uint16_t>(getLE(r + 16, 2));
        e.kind = *kind;
        e.button = r[19];
        e.dx = static_cast<std::int16_t>(static_cast<std::uint16_t>(getLE(r + 20, 2)));
        e.dy = static_cast<std::int16_t>(static_cast<std::uint16_t>(getLE(r + 22, 2)));
        if (!events.empty() && e.t < events.back().t) sorted = false;
        events.push_back(e);
    }
    if (!sorted)
        std::stable_sort(events.begin(), events.end(),
                         [](const CursorEvent& a, const CursorEvent& b) { return a.t < b.t; });
    return events;
}

std::vector<CursorEvent> CursorLogCodec::decode(std::string_view bytes) {
    return decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// ---- Log ---------------------------------------------------------------------------------

CursorLog::CursorLog(std::vector<CursorEvent> evs) : events(std::move(evs)) {
    for (const auto& e : events)
        if (e.kind == CursorEvent::Kind::down) clicks.push_back({e.t, e.x, e.y, e.button});
}

CursorLog CursorLog::load(const std::filesystem::path& path) {
    int fd = -1;
    try {
        fd = openRegularFile(path);
    } catch (const FileError&) {
        return CursorLog{};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return CursorLog{};
    }
    // Past the limit only the beginning is read: records are whole from the first byte.
    const auto size = std::min(static_cast<std::size_t>(st.st_size), readLimit - readLimit % CursorLogCodec::recordSize);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
        ::close(fd);
        try {
            CursorLog log(CursorLogCodec::decode(std::span(static_cast<const std::uint8_t*>(map), size)));
            ::munmap(map, size);
            return log;
        } catch (const std::bad_alloc&) {
            ::munmap(map, size);
            return CursorLog{};
        }
    }
    ::close(fd);
    try {
        return CursorLog(CursorLogCodec::decode(std::string_view(readWholeFile(path, size))));
    } catch (const std::exception&) {
        return CursorLog{};
    }
}

// ---- Writer ------------------------------------------------------------------------------

CursorLogWriter::CursorLogWriter(const std::filesystem::path& path)
    : path_(path), lastSync_(std::chrono::steady_clock::now()) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw FileError("Cannot create the cursor log \"" + path.string() + "\": " + systemErrorText(errno));
    buffer_.reserve(512 * CursorLogCodec::recordSize);
}

CursorLogWriter::~CursorLogWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void CursorLogWriter::append(const CursorEvent& event) {
    std::lock_guard guard(lock_);
    CursorLogCodec::encode(event, buffer_);
}

void CursorLogWriter::writeChunk(const std::vector<std::uint8_t>& chunk) {
    std::size_t done = 0;
    int error = 0;
    while (done < chunk.size()) {
        const ssize_t n = ::pwrite(fd_, chunk.data() + done, chunk.size() - done,
                                   static_cast<off_t>(written_ + done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        error = n < 0 ? errno : EIO;  // a write that makes no progress counts as failed
        break;
    }
    if (done == chunk.size()) {
        written_ += done;
        if (trimPending_ && ::ftruncate(fd_, static_cast<off_t>(written_)) == 0) trimPending_ = false;
        return;
    }
    // Cut the partial chunk away so that the next chunk starts on a record boundary.
    std::string message = "Dropped " + std::to_string(chunk.size() / CursorLogCodec::recordSize) +
                          " cursor records: cannot write \"" + path_.string() + "\": " + systemErrorText(error);
    if (done > 0 && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
        message += " (and cannot cut the partial write back yet: " + systemErrorText(errno) + ")";
        trimPending_ = true;
    }
    logWarning(logCategory, message);
}

void CursorLogWriter::flush(bool force) {
    if (fd_ < 0) return;
    // The replacement buffer is reserved before taking the lock, so appends never wait on
    // an allocation.
    std::vector<std::uint8_t> chunk;
    chunk.reserve(512 * CursorLogCodec::recordSize);
    {
        std::lock_guard guard(lock_);
        chunk.swap(buffer_);
    }
    if (!chunk.empty()) writeChunk(chunk);
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastSync_ < std::chrono::seconds(2)) return;
    ::fdatasync(fd_);  // errors are not fatal: recording goes on
    ++syncCount_;
    lastSync_ = now;
}

void CursorLogWriter::close() {
    if (fd_ < 0) return;
    flush(true);
    if (trimPending_ && ::ftruncate(fd_, static_cast<off_t>(written_)) == 0) trimPending_ = false;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace qm
