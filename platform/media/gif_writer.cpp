#include "platform/media/gif_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gif_lib.h>

#include "core/model/uuid.hpp"
#include "core/package/file_io.hpp"
#include "platform/media/ffmpeg_support.hpp"

namespace qm {

using namespace media_detail;

namespace {

// giflib hands its output here; the writer flushes it to the file after each picture.
int appendOutput(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
    return count;
}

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
    GifFileType* gif = nullptr;  // giflib's encoder, writing into `buffer`

    ~State() {
        closeEncoder();
        closeFile();
    }

    void closeFile() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Ends giflib's file (it writes the trailer into the buffer) and frees the encoder.
    bool closeEncoder() {
        if (!gif) return true;
        int error = 0;
        const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
        gif = nullptr;
        return closed;
    }

    MediaError encoderError() const {
        return MediaError(MediaErrorCode::writeFailed, "Cannot write \"" + target.string() + "\": " +
                                                           GifErrorString(gif ? gif->Error : E_GIF_ERR_NOT_ENOUGH_MEM) + ".");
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
        int error = 0;
        s.gif = EGifOpen(&s.buffer, appendOutput, &error);
        if (!s.gif) throw MediaError(MediaErrorCode::writeFailed, "Cannot write \"" + path.string() + "\": " + GifErrorString(error) + ".");
        EGifSetGifVersion(s.gif, true);
        // No global colour table: every picture brings its own.
        if (EGifPutScreenDesc(s.gif, width, height, 8, 0, nullptr) != GIF_OK) throw s.encoderError();
        // Loop for ever.
        static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType loop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(s.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(s.gif, sizeof netscape, netscape) != GIF_OK ||
            EGifPutExtensionBlock(s.gif, sizeof loop, loop) != GIF_OK || EGifPutExtensionTrailer(s.gif) != GIF_OK)
            throw s.encoderError();
        s.write();
    } catch (...) {
        cancel();
        throw;
    }
}

GifWriter::~GifWriter() {
    if (state_ && !state_->done) cancel();
}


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
    // Graphic control: leave the picture in place for the next one, its delay, its transparency.
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(hundredths);
    control.TransparentColor = picture.transparentIndex.value_or(NO_TRANSPARENT_COLOR);
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // Its own colour table, and the rows of indices, which giflib codes.
    std::vector<GifColorType> colours(std::size_t{1} << tableBits, GifColorType{0, 0, 0});
    for (int i = 0; i < picture.colourCount; ++i) {
        const std::uint32_t colour = picture.palette[static_cast<std::size_t>(i)];
        colours[static_cast<std::size_t>(i)] = GifColorType{static_cast<GifByteType>((colour >> 16) & 0xFF),
                                                            static_cast<GifByteType>((colour >> 8) & 0xFF),
                                                            static_cast<GifByteType>(colour & 0xFF)};
    }
    ColorMapObject* map = GifMakeMapObject(1 << tableBits, colours.data());
    if (!map) throw MediaError(MediaErrorCode::writeFailed, "Cannot write \"" + s.target.string() + "\": out of memory.");
    bool written = EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
                   EGifPutImageDesc(s.gif, picture.left, picture.top, picture.width, picture.height, false, map) == GIF_OK;
    GifFreeMapObject(map);
    // giflib reads the rows without changing them.
    auto* rows = const_cast<GifPixelType*>(picture.indices.data());
    for (int y = 0; written && y < picture.height; ++y)
        written = EGifPutLine(s.gif, rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width),
                              picture.width) == GIF_OK;
    if (!written) {
        s.buffer.clear();
        throw s.encoderError();
    }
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
        if (!s.closeEncoder()) throw s.encoderError();  // the trailer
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
    s.closeEncoder();
    s.closeFile();
    std::error_code ignored;
    std::filesystem::remove(s.written, ignored);
}

}  // namespace qm
