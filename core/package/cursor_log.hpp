#pragma once
// The recorded pointer: one fixed-size record per event in recording/cursor.bin, the
// decoded log with its clicks, and the thread-safe buffered writer used while recording.
//
// Record layout (24 bytes, little-endian, no padding):
//   0 t (binary64)  8 x (binary32)  12 y (binary32)  16 cursorID (u16)
//   18 kind (u8)    19 button (u8)  20 dx (i16)      22 dy (i16)
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qm {

struct CursorEvent {
    enum class Kind : std::uint8_t { move = 0, down = 1, up = 2, scroll = 3 };

    // The kind of a stored raw value; absent for 4 and above.
    static std::optional<Kind> kindFromRaw(std::uint8_t raw) {
        if (raw > 3) return std::nullopt;
        return static_cast<Kind>(raw);
    }

    double t = 0;                // source seconds
    float x = 0;                 // fraction of the captured width, 0 at the left edge
    float y = 0;                 // fraction of the captured height, 0 at the top edge
    std::uint16_t cursorID = 0;  // key of the cursor catalog
    Kind kind = Kind::move;
    std::uint8_t button = 0;  // down/up: 0 primary, 1 secondary, 2 other
    std::int16_t dx = 0;      // scroll amounts in tenths of the platform's unit
    std::int16_t dy = 0;

    friend bool operator==(const CursorEvent&, const CursorEvent&) = default;
};

struct ClickEvent {
    double t = 0;
    double x = 0;
    double y = 0;
    std::uint8_t button = 0;

    // Whether the click fell inside the recorded picture (x and y are its fractions); clicks
    // outside it, on the recorder's own controls among others, make no zoom and no guide step.
    bool insideFrame() const { return 0 <= x && x <= 1 && 0 <= y && y <= 1; }

    friend bool operator==(const ClickEvent&, const ClickEvent&) = default;
};

namespace CursorLogCodec {

inline constexpr std::size_t recordSize = 24;

// Appends the event's 24-byte record.
void encode(const CursorEvent& event, std::vector<std::uint8_t>& into);

// Every valid whole record, sorted by time (stable, so equal times keep file order). Records
// with a non-finite t, x or y or a kind byte above 3 are skipped; trailing bytes after the
// last whole record are ignored. Never fails.
std::vector<CursorEvent> decode(std::span<const std::uint8_t> bytes);
std::vector<CursorEvent> decode(std::string_view bytes);

}  // namespace CursorLogCodec

struct CursorLog {
    std::vector<CursorEvent> events;  // in time order when decoded
    std::vector<ClickEvent> clicks;   // every `down`, of every button, in event order

    static const CursorLog empty;

    CursorLog() = default;
    // Stores the events and derives the clicks.
    explicit CursorLog(std::vector<CursorEvent> events);

    bool isEmpty() const { return events.empty(); }

    // The most of a log file that is read: 256 MiB, about 30 hours of pointer events at
    // 100 a second. A longer file is read up to there.
    static constexpr std::size_t readLimit = 256u << 20;

    // Reads and decodes a log file; the empty log when it cannot be read or is not a regular
    // file. Never fails.
    static CursorLog load(const std::filesystem::path& path);

    friend bool operator==(const CursorLog&, const CursorLog&) = default;
};
inline const CursorLog CursorLog::empty{};

// Appends records from any thread into a memory buffer; flush() writes them to the file in
// whole chunks. A chunk either reaches the file complete or not at all: a failed write is
// cut back to the last whole record, so later records stay aligned.
class CursorLogWriter {
public:
    // Creates (or truncates) the file and opens it for writing. Throws FileError.
    explicit CursorLogWriter(const std::filesystem::path& path);
    // Closes the file without flushing: records still buffered are lost.
    ~CursorLogWriter();
    CursorLogWriter(const CursorLogWriter&) = delete;
    CursorLogWriter& operator=(const CursorLogWriter&) = delete;

    // Thread-safe; never touches the file.
    void append(const CursorEvent& event);

    // Writes everything buffered so far; synchronizes to storage when forced or when at
    // least 2 seconds have passed since the last synchronization. Call from one thread.
    void flush(bool force = false);

    // flush(true), then closes the file. Later calls do nothing.
    void close();

    // Number of synchronizations to storage asked for so far (diagnostics).
    std::size_t syncCount() const { return syncCount_; }

private:
    void writeChunk(const std::vector<std::uint8_t>& chunk);

    std::filesystem::path path_;
    std::mutex lock_;
    std::vector<std::uint8_t> buffer_;  // guarded by lock_
    int fd_ = -1;
    std::uint64_t written_ = 0;  // bytes of whole records in the file
    bool trimPending_ = false;   // a partial write is still to be cut off the end
    std::chrono::steady_clock::time_point lastSync_;
    std::size_t syncCount_ = 0;
};

}  // namespace qm
