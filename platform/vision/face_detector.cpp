#include "platform/vision/face_detector.hpp"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <system_error>

#include "platform/vision/vision_error.hpp"

namespace qm {

namespace {

// Pictures wider than this are searched at this width: faces on a camera are large.
constexpr int searchWidth = 640;

}  // namespace

struct FaceDetector::State {
    cv::CascadeClassifier cascade;
};

std::filesystem::path FaceDetector::defaultCascadeFile() {
    return "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
}

FaceDetector::FaceDetector(const std::filesystem::path& cascadeFile) : state_(std::make_unique<State>()) {
    std::error_code error;
    bool loaded = false;
    if (std::filesystem::is_regular_file(cascadeFile, error)) {
        try {
            loaded = state_->cascade.load(cascadeFile.string());
        } catch (const cv::Exception&) {
            loaded = false;
        }
    }
    if (!loaded || state_->cascade.empty()) {
        throw VisionUnavailableError(
            "Face detection is unavailable: the face model is not installed (install the package opencv-data).");
    }
}

FaceDetector::~FaceDetector() = default;

std::vector<ImageRect> FaceDetector::detect(const PixelBuffer& picture) {
    std::vector<ImageRect> faces;
    if (picture.width <= 0 || picture.height <= 0) return faces;
    try {
        const cv::Mat bgra(picture.height, picture.width, CV_8UC4, const_cast<std::uint8_t*>(picture.bytes.data()),
                           picture.bytesPerRow);
        cv::Mat grey;
        cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
        double scale = 1;
        if (picture.width > searchWidth) {
            scale = static_cast<double>(picture.width) / searchWidth;
            cv::resize(grey, grey,
                       cv::Size(searchWidth, std::max(1, static_cast<int>(std::lround(picture.height / scale)))), 0, 0,
                       cv::INTER_AREA);
        }
        cv::equalizeHist(grey, grey);
        const int smallest = std::max(24, std::min(grey.cols, grey.rows) / 12);
        std::vector<cv::Rect> found;
        state_->cascade.detectMultiScale(grey, found, 1.1, 4, 0, cv::Size(smallest, smallest));
        for (const cv::Rect& r : found) {
            faces.push_back(ImageRect{
                static_cast<int>(std::lround(r.x * scale)), static_cast<int>(std::lround(r.y * scale)),
                static_cast<int>(std::lround(r.width * scale)), static_cast<int>(std::lround(r.height * scale))});
        }
    } catch (const cv::Exception&) {
        faces.clear();  // a picture the detector cannot take shows no face
    }
    return faces;
}

}  // namespace qm
