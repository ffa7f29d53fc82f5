#include "platform/media/mono_caf_writer.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "core/package/file_io.hpp"
#include "core/package/staging_folder.hpp"
#include "platform/media/media_error.hpp"

namespace qm {

namespace {

MediaError writeError(const std::filesystem::path& path, const std::string& reason) {
    return MediaError(MediaErrorCode::writeFailed, "Cannot write \"" + path.string() + "\": " + reason + ".");
}

}  // namespace

struct MonoCafWriter::File {
    std::filesystem::path path;
    // A locked temporary beside the file (see StagingFile), removed unless moved into place.
    std::optional<StagingFile> temp;
    SNDFILE* sound = nullptr;

    void discard() {
        if (sound) sf_close(sound);
        sound = nullptr;
        temp.reset();
    }
};

MonoCafWriter::MonoCafWriter(const std::filesystem::path& path, int sampleRate) : file_(std::make_unique<File>()) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    if (sampleRate <= 0 || !sf_format_check(&info))
        throw MediaError(MediaErrorCode::invalidSettings,
                         "A sound file cannot be written at " + std::to_string(sampleRate) + " Hz.");
    file_->path = path;
    // What a killed writer of this file left goes first.
    StagingFolder::removeAbandoned(path);
    try {
        file_->temp.emplace(path);
    } catch (const FileError& e) {
        throw MediaError(MediaErrorCode::writeFailed, std::string(e.what()) + ".");
    }
    file_->sound = sf_open(file_->temp->path().c_str(), SFM_WRITE, &info);
    if (!file_->sound) throw writeError(path, sf_strerror(nullptr));
    sf_command(file_->sound, SFC_SET_CLIPPING, nullptr, SF_FALSE);
}

MonoCafWriter::~MonoCafWriter() {
    if (file_ && file_->sound) file_->discard();
}

void MonoCafWriter::append(std::span<const float> samples) {
    if (!file_->sound) throw writeError(file_->path, "the file is already finished");
    const auto n = static_cast<sf_count_t>(samples.size());
    if (n == 0) return;
    if (sf_writef_float(file_->sound, samples.data(), n) != n) {
        const std::string reason = sf_strerror(file_->sound);
        file_->discard();
        throw writeError(file_->path, "only part of the sound could be written (" + reason + ")");
    }
}

void MonoCafWriter::commit() {
    if (!file_->sound) throw writeError(file_->path, "the file is already finished");
    const int status = sf_close(file_->sound);
    file_->sound = nullptr;
    if (status != 0) {
        file_->discard();
        throw writeError(file_->path, sf_error_number(status));
    }
    if (::fsync(file_->temp->descriptor()) != 0) {
        const int error = errno;
        file_->discard();
        throw writeError(file_->path, systemErrorText(error));
    }
    try {
        file_->temp->moveOver(file_->path);
    } catch (const FileError& e) {
        file_->discard();
        throw MediaError(MediaErrorCode::writeFailed, std::string(e.what()) + ".");
    }
    file_->temp.reset();
}

}  // namespace qm
