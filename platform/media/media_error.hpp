#pragma once
// The one error type of the media layer. what() is a complete sentence that names the file
// and, where the library gave one, its reason.
#include <stdexcept>
#include <string>

namespace qm {

enum class MediaErrorCode {
    cannotOpen,       // the file is missing, unreadable or not a media file
    noVideoTrack,     // a video reader was opened on a file without a video stream
    noAudioTrack,     // an audio-only operation found no audio stream
    readFailed,       // reading stopped before the end (damaged or cut-off file)
    decodeFailed,     // the decoder rejected the data
    invalidSettings,  // a writer was asked for something it cannot encode
    encodeFailed,     // the encoder failed
    writeFailed,      // the file could not be written completely
};

struct MediaError : std::runtime_error {
    MediaError(MediaErrorCode code, const std::string& message) : std::runtime_error(message), code(code) {}
    MediaErrorCode code;
};

}  // namespace qm
