#include "platform/media/gif_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/model/uuid.hpp"
#include "core/package/file_io.hpp"
#include "platform/media/ffmpeg_support.hpp"

namespace qm {

using namespace media_detail;

namespace {

void putWord(std::string& out, int value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The variable-length LZW code stream of one picture, cut into data sub-blocks of at most
// 255 bytes. Codes grow from minimum + 1 bits up to 12; the table starts anew with a clear
// code when it is full.
class LzwEncoder {
public:
    LzwEncoder(std::string& out, int minimumCodeSize)
        : out_(out), minimum_(minimumCodeSize), clear_(1 << minimumCodeSize), end_(clear_ + 1) {
        reset();
    }

    void encode(const std::uint8_t* symbols, std::size_t count) {
        emit(clear_);
        if (count == 0) {
            emit(end_);
            flush();
            return;
        }
        int prefix = symbols[0];
        for (std::size_t i = 1; i < count; ++i) {
            const int symbol = symbols[i];
            const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | static_cast<std::uint32_t>(symbol);
            std::size_t slot = hash(key);
            while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & (kSlots - 1);
            if (keys_[slot] == key) {
                prefix = codes_[slot];
                continue;
            }
            emit(prefix);
            ++last_;
            keys_[slot] = key;
            codes_[slot] = static_cast<std::uint16_t>(last_);
            if (last_ >= (1 << codeSize_) && codeSize_ < 12) ++codeSize_;
            if (last_ == 4095) {
                emit(clear_);
                reset();
            }
            prefix = symbol;
        }
        emit(prefix);
        emit(end_);
        flush();
    }

private:
    static constexpr std::size_t kSlots = 8192;  // a power of two above the 4096 codes
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    static std::size_t hash(std::uint32_t key) { return (key * 2654435761u) >> 19 & (kSlots - 1); }

    void reset() {
        keys_.assign(kSlots, kEmpty);
        codes_.resize(kSlots);
        codeSize_ = minimum_ + 1;
        last_ = end_;
    }

    void emit(int code) {
        bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
        bitCount_ += codeSize_;
        while (bitCount_ >= 8) {
            put(static_cast<std::uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
    }

    void put(std::uint8_t byte) {
        block_[blockSize_++] = byte;
        if (blockSize_ == 255) writeBlock();
    }

    void writeBlock() {
        out_.push_back(static_cast<char>(blockSize_));
        out_.append(reinterpret_cast<const char*>(block_.data()), blockSize_);
        blockSize_ = 0;
    }

    void flush() {
        if (bitCount_ > 0) put(static_cast<std::uint8_t>(bits_ & 0xFF));
        bits_ = 0;
        bitCount_ = 0;
        if (blockSize_ > 0) writeBlock();
        out_.push_back(0);  // block terminator
    }

    std::string& out_;
    const int minimum_;
    const int clear_;
    const int end_;
    int codeSize_ = 0;
    int last_ = 0;  // the highest code in the table
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint16_t> codes_;
    std::uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::array<std::uint8_t, 255> block_{};
    std::size_t blockSize_ = 0;
};

MediaError notAGif(const std::filesystem::path& path) {
    return MediaError(MediaErrorCode::readFailed, "The file \"" + path.string() + "\" is not a complete GIF.");
}

}  // namespace

GifFileInfo inspectGif(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const FileError& e) {
        throw MediaError(MediaErrorCode::cannotOpen, e.what());
    }
    std::size_t at = 0;
    auto need = [&](std::size_t n) {
        if (bytes.size() - at < n || at > bytes.size()) throw notAGif(path);
    };
    auto byte = [&]() -> int {
        need(1);
        return static_cast<unsigned char>(bytes[at++]);
    };
    auto word = [&]() { const int lo = byte(); return lo | (byte() << 8); };
    auto skipSubBlocks = [&]() {
        for (int n = byte(); n != 0; n = byte()) {
            need(static_cast<std::size_t>(n));
            at += static_cast<std::size_t>(n);
        }
    };
    need(6);
    if (bytes.compare(0, 3, "GIF") != 0) throw notAGif(path);
    at = 6;
    GifFileInfo info;
    info.width = word();
    info.height = word();
    const int flags = byte();
    at += 2;
    if (flags & 0x80) {
        need(3u << ((flags & 7) + 1));
        at += 3u << ((flags & 7) + 1);
    }
    int pendingDelay = 0;
    for (;;) {
        const int block = byte();
        if (block == 0x3B) break;  // trailer
        if (block == 0x21) {
            const int label = byte();
            if (label == 0xF9) {
                const int size = byte();
                need(static_cast<std::size_t>(size));
                if (size >= 4) pendingDelay = static_cast<unsigned char>(bytes[at + 1]) | (static_cast<unsigned char>(bytes[at + 2]) << 8);
                at += static_cast<std::size_t>(size);
                skipSubBlocks();
            } else if (label == 0xFF) {
                const int size = byte();
                need(static_cast<std::size_t>(size));
                const bool netscape = bytes.compare(at, 11, "NETSCAPE2.0") == 0;
                at += static_cast<std::size_t>(size);
                if (netscape) {
                    const std::size_t start = at;
                    const int n = byte();
                    if (n >= 3 && byte() == 1) info.loopCount = word();
                    at = start;
                }
                skipSubBlocks();
            } else {
                skipSubBlocks();
            }
        } else if (block == 0x2C) {
            GifFileInfo::Rect rect;
            rect.left = word();
            rect.top = word();
            rect.width = word();
            rect.height = word();
            const int imageFlags = byte();
            if (imageFlags & 0x80) {
                need(3u << ((imageFlags & 7) + 1));
                at += 3u << ((imageFlags & 7) + 1);
            }
            byte();  // LZW minimum code size
            skipSubBlocks();
            info.delays.push_back(pendingDelay);
            info.rects.push_back(rect);
            pendingDelay = 0;
        } else {
            throw notAGif(path);
        }
    }
    return info;
}

struct GifWriter::State {
    std::filesystem::path target;
    std::filesystem::path written;
    int fd = -1;
    int width = 0;
    int height = 0;
    std::int64_t frames = 0;
    bool done = false;
    std::string buffer;

    ~State() { closeFile(); }

    void closeFile() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    MediaError writeError(int error) const {
        return MediaError(MediaErrorCode::writeFailed, "Cannot write \"" + target.string() + "\": " + systemErrorText(error) + ".");
    }

    // Writes and empties the buffer.
    void write() {
        std::size_t at = 0;
        while (at < buffer.size()) {
            const ssize_t n = ::write(fd, buffer.data() + at, buffer.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw writeError(n < 0 ? errno : ENOSPC);
            at += static_cast<std::size_t>(n);
        }
        buffer.clear();
    }
};

GifWriter::GifWriter(const std::filesystem::path& path, int width, int height) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.target = path;
    s.width = width;
    s.height = height;
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw MediaError(MediaErrorCode::invalidSettings, "A GIF of " + std::to_string(width) + " × " +
                                                              std::to_string(height) + " pixels cannot be written.");
    const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    s.written = dir / ("." + path.filename().string() + "." + Uuid::random().toString().substr(0, 8) + ".tmp");
    s.fd = ::open(s.written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (s.fd < 0) {
        throw MediaError(MediaErrorCode::writeFailed,
                         "Cannot create \"" + path.string() + "\": " + systemErrorText(errno) + ".");
    }
    try {
        s.buffer = "GIF89a";
        putWord(s.buffer, width);
        putWord(s.buffer, height);
        s.buffer.append({'\0', '\0', '\0'});  // no global colour table, background 0, square pixels
        // Loop for ever.
        s.buffer.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);
        s.write();
    } catch (...) {
        cancel();
        throw;
    }
}

GifWriter::~GifWriter() {
    if (state_ && !state_->done) cancel();
}

std::int64_t GifWriter::framesWritten() const { return state_->frames; }

void GifWriter::appendFrame(const IndexedPicture& picture, double delay) {
    State& s = *state_;
    if (s.done) throw MediaError(MediaErrorCode::writeFailed, "The GIF \"" + s.target.string() + "\" is already closed.");
    if (picture.width < 1 || picture.height < 1 || picture.left < 0 || picture.top < 0 ||
        picture.left > s.width - picture.width || picture.top > s.height - picture.height ||
        picture.indices.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        throw MediaError(MediaErrorCode::invalidSettings, "A picture does not fit the GIF's size.");
    if (picture.colourCount < 1 || picture.colourCount > 256 ||
        (picture.transparentIndex && (*picture.transparentIndex < 0 || *picture.transparentIndex >= picture.colourCount)))
        throw MediaError(MediaErrorCode::invalidSettings, "A picture's palette does not fit a GIF.");
    for (const std::uint8_t index : picture.indices) {
        if (index >= picture.colourCount) throw MediaError(MediaErrorCode::invalidSettings, "A picture uses a colour its palette lacks.");
    }
    const std::int64_t hundredths =
        std::max<std::int64_t>(1, std::isfinite(delay) ? std::llround(std::min(delay, 600.0) * 100) : 1);

    int tableBits = 1;  // the colour table holds 2^tableBits entries
    while ((1 << tableBits) < picture.colourCount) ++tableBits;
    std::string& out = s.buffer;
    // Graphic control: leave the picture in place for the next one, its delay, its transparency.
    out.append("\x21\xF9\x04", 3);
    out.push_back(static_cast<char>((1 << 2) | (picture.transparentIndex ? 1 : 0)));
    putWord(out, static_cast<int>(hundredths));
    out.push_back(static_cast<char>(picture.transparentIndex.value_or(0)));
    out.push_back(0);
    // Image descriptor with its own colour table.
    out.push_back(0x2C);
    putWord(out, picture.left);
    putWord(out, picture.top);
    putWord(out, picture.width);
    putWord(out, picture.height);
    out.push_back(static_cast<char>(0x80 | (tableBits - 1)));
    for (int i = 0; i < (1 << tableBits); ++i) {
        const std::uint32_t colour = i < picture.colourCount ? picture.palette[static_cast<std::size_t>(i)] : 0;
        out.push_back(static_cast<char>((colour >> 16) & 0xFF));
        out.push_back(static_cast<char>((colour >> 8) & 0xFF));
        out.push_back(static_cast<char>(colour & 0xFF));
    }
    const int minimumCodeSize = std::max(2, tableBits);
    out.push_back(static_cast<char>(minimumCodeSize));
    LzwEncoder(out, minimumCodeSize).encode(picture.indices.data(), picture.indices.size());
    try {
        s.write();
    } catch (...) {
        s.buffer.clear();
        throw;
    }
    ++s.frames;
}

void GifWriter::finish() {
    State& s = *state_;
    if (s.done) throw MediaError(MediaErrorCode::writeFailed, "The GIF \"" + s.target.string() + "\" is already closed.");
    try {
        if (s.frames == 0) throw MediaError(MediaErrorCode::writeFailed, "The GIF \"" + s.target.string() + "\" has no picture.");
        s.buffer.push_back(0x3B);  // trailer
        s.write();
        if (::close(s.fd) != 0) {
            s.fd = -1;
            throw s.writeError(errno);
        }
        s.fd = -1;
        moveIntoPlace(s.written, s.target);
        s.done = true;
    } catch (...) {
        cancel();
        throw;
    }
}

void GifWriter::cancel() {
    State& s = *state_;
    s.done = true;
    s.closeFile();
    std::error_code ignored;
    std::filesystem::remove(s.written, ignored);
}

}  // namespace qm
