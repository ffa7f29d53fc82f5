#include "platform/media/video_orientation.hpp"

#include <cmath>
#include <string>

#include "platform/media/media_error.hpp"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace qm {

DisplayedVideoSize displayedVideoSize(const std::filesystem::path& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        throw MediaError(MediaErrorCode::cannotOpen, "The file \u201C" + path.filename().string() +
                                                         "\u201D couldn't be opened as a movie.");
    }
    struct Closer {
        AVFormatContext** f;
        ~Closer() { avformat_close_input(f); }
    } closer{&format};
    if (avformat_find_stream_info(format, nullptr) < 0) {
        throw MediaError(MediaErrorCode::cannotOpen,
                         "The movie \u201C" + path.filename().string() + "\u201D couldn't be read.");
    }
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        throw MediaError(MediaErrorCode::noVideoTrack,
                         "The movie \u201C" + path.filename().string() + "\u201D has no video track.");
    }
    const AVStream* stream = format->streams[index];
    const double width = stream->codecpar->width;
    const double height = stream->codecpar->height;
    DisplayedVideoSize size{width, height, 0};
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (matrix) {
        // The matrix's linear part applied to the size, each side taken as its magnitude.
        const double a = matrix[0] / 65536.0, b = matrix[1] / 65536.0;
        const double c = matrix[3] / 65536.0, d = matrix[4] / 65536.0;
        size.width = std::fabs(a * width + c * height);
        size.height = std::fabs(b * width + d * height);
        const double rotation = av_display_rotation_get(matrix);
        size.rotation = std::isnan(rotation) ? 0 : rotation;
    }
    return size;
}

}  // namespace qm
