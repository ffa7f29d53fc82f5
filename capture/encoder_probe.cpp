#include "capture/encoder_probe.hpp"

#include <unistd.h>

#include <filesystem>

#include "platform/media/movie_writer.hpp"

namespace qm {

bool probeVideoEncoder(CaptureCodec codec, std::int64_t width, std::int64_t height) {
    if (width < 2 || height < 2 || width > 16384 || height > 16384) return false;
    std::error_code ec;
    const auto path = std::filesystem::temp_directory_path(ec) /
                      ("quillmere-probe-" + std::to_string(getpid()) + "-" + std::to_string(width) + "x" +
                       std::to_string(height) + ".mov");
    try {
        VideoEncoding video;
        video.codec = codec == CaptureCodec::hevc ? VideoCodec::hevc : VideoCodec::h264;
        video.width = static_cast<int>(width);
        video.height = static_cast<int>(height);
        video.frameRate = 30;
        video.realTime = true;
        video.speedPreset = "ultrafast";
        MovieWriterSettings settings;
        settings.video = video;
        settings.replaceAtomically = false;
        MovieWriter writer(path, settings);
        writer.cancel();
        return true;
    } catch (const std::exception&) {
        std::filesystem::remove(path, ec);
        return false;
    }
}

}  // namespace qm
