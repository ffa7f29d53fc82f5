#pragma once
// Frontal faces in a picture, through OpenCV's packaged Haar cascade.
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/media/pixel_buffer.hpp"
#include "platform/vision/vision_rect.hpp"

namespace qm {

class FaceDetector {
public:
    // The packaged frontal-face cascade file.
    static std::filesystem::path defaultCascadeFile();

    // Loads the cascade. Throws VisionUnavailableError naming the package to install when
    // the file is missing or unreadable.
    explicit FaceDetector(const std::filesystem::path& cascadeFile = defaultCascadeFile());
    ~FaceDetector();
    FaceDetector(const FaceDetector&) = delete;
    FaceDetector& operator=(const FaceDetector&) = delete;

    // The faces of a BGRA picture in pixels, in the order the detector reports them. Large
    // pictures are searched at a reduced size; the boxes are in the picture's own pixels.
    // One call at a time per detector.
    std::vector<ImageRect> detect(const PixelBuffer& picture);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qm
