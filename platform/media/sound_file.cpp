#include "platform/media/sound_file.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "core/package/file_io.hpp"
#include "core/model/uuid.hpp"
#include "platform/media/media_error.hpp"

namespace qm {

namespace {

constexpr std::size_t chunkFrames = 65536;

std::filesystem::path temporarySibling(const std::filesystem::path& path) {
    const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    return dir / ("." + path.filename().string() + "." + Uuid::random().toString().substr(0, 8) + ".tmp");
}

MediaError writeError(const std::filesystem::path& path, const std::string& reason) {
    return MediaError(MediaErrorCode::writeFailed, "Cannot write \"" + path.string() + "\": " + reason + ".");
}

// Flushes the written file to storage; the rename that follows is then durable.
bool syncFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

void writeMonoFloatCaf(const std::filesystem::path& path, std::span<const float> samples, int sampleRate) {
    if (sampleRate <= 0)
        throw MediaError(MediaErrorCode::invalidSettings,
                         "A sound file cannot be written at " + std::to_string(sampleRate) + " Hz.");
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    if (!sf_format_check(&info))
        throw MediaError(MediaErrorCode::invalidSettings,
                         "A sound file cannot be written at " + std::to_string(sampleRate) + " Hz.");
    const auto temp = temporarySibling(path);
    SNDFILE* file = sf_open(temp.c_str(), SFM_WRITE, &info);
    if (!file) throw writeError(path, sf_strerror(nullptr));
    auto abandon = [&](const std::string& reason) {
        sf_close(file);
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return writeError(path, reason);
    };
    // Values pass through untouched: no clipping, no scaling.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    for (std::size_t done = 0; done < samples.size();) {
        const std::size_t n = std::min(chunkFrames, samples.size() - done);
        const sf_count_t written = sf_writef_float(file, samples.data() + done, static_cast<sf_count_t>(n));
        if (written != static_cast<sf_count_t>(n)) {
            const std::string reason = sf_strerror(file);
            throw abandon(std::string("only part of the sound could be written (") + reason + ")");
        }
        done += n;
    }
    if (const int status = sf_close(file); status != 0) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw writeError(path, sf_error_number(status));
    }
    if (!syncFile(temp) || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw writeError(path, systemErrorText(error));
    }
}

SoundFileContents readSoundFile(const std::filesystem::path& path) {
    try {
        requireRegularFile(path);
    } catch (const FileError& e) {
        throw MediaError(MediaErrorCode::cannotOpen, std::string(e.what()) + ".");
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw MediaError(MediaErrorCode::cannotOpen,
                         "Cannot open \"" + path.string() + "\": " + sf_strerror(nullptr) + ".");
    // libsndfile shortens a data chunk that runs past the end of the file without failing;
    // its header log notes the stated size ("data : N (should be M)"). Such a file was cut off.
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    if (std::string_view(log).find("(should be") != std::string_view::npos) {
        sf_close(file);
        throw MediaError(MediaErrorCode::readFailed, "\"" + path.string() + "\" ends before its sound does.");
    }
    SoundFileContents contents;
    contents.sampleRate = info.samplerate;
    contents.channels = info.channels;
    contents.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = info.frames > 0 ? sf_readf_float(file, contents.samples.data(), info.frames) : 0;
    sf_close(file);
    if (got != info.frames)
        throw MediaError(MediaErrorCode::readFailed, "Reading stopped early in \"" + path.string() + "\".");
    return contents;
}

}  // namespace qm
