#include "platform/media/sound_file.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "core/package/file_io.hpp"
#include "core/package/staging_folder.hpp"
#include "platform/media/media_error.hpp"

namespace qm {

namespace {

constexpr std::size_t chunkFrames = 65536;

MediaError writeError(const std::filesystem::path& path, const std::string& reason) {
    return MediaError(MediaErrorCode::writeFailed, "Cannot write \"" + path.string() + "\": " + reason + ".");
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
    // A locked temporary beside the file (see StagingFile): what a killed writer left goes
    // first, and this one is never taken for such a leftover while it is written.
    StagingFolder::removeAbandoned(path);
    std::optional<StagingFile> temp;
    try {
        temp.emplace(path);
    } catch (const FileError& e) {
        throw MediaError(MediaErrorCode::writeFailed, std::string(e.what()) + ".");
    }
    SNDFILE* file = sf_open(temp->path().c_str(), SFM_WRITE, &info);
    if (!file) throw writeError(path, sf_strerror(nullptr));
    auto abandon = [&](const std::string& reason) {
        sf_close(file);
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
    if (const int status = sf_close(file); status != 0) throw writeError(path, sf_error_number(status));
    // On storage before the rename, so the rename is durable.
    if (::fsync(temp->descriptor()) != 0) throw writeError(path, systemErrorText(errno));
    try {
        temp->moveOver(path);
    } catch (const FileError& e) {
        throw MediaError(MediaErrorCode::writeFailed, std::string(e.what()) + ".");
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
