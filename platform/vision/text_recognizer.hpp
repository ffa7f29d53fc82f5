#pragma once
// Text recognition on one picture: the lines of text it shows, each with its words and
// their boxes, in reading order. Backed by Tesseract with the packaged English model.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/pixel_buffer.hpp"
#include "platform/vision/vision_rect.hpp"

namespace qm {

struct RecognizedWord {
    std::string text;  // UTF-8
    ImageRect box;
    float confidence = 0;  // 0 to 100
};

struct RecognizedLine {
    std::vector<RecognizedWord> words;
    ImageRect box;
    // The words joined by single spaces.
    std::string text() const;
};

class TextRecognizer {
public:
    // The folder holding the packaged "eng.traineddata" ($TESSDATA_PREFIX when set).
    static std::filesystem::path defaultModelFolder();

    // Loads the English model from `modelFolder`. Throws VisionUnavailableError naming the
    // package to install when the model is missing or cannot be loaded.
    explicit TextRecognizer(const std::filesystem::path& modelFolder = defaultModelFolder());
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // The lines of a BGRA picture, top to bottom. Words shorter than `minimumTextHeight`
    // (a fraction of the picture's height) are left out. One call at a time per recognizer;
    // use one recognizer per thread. Throws VisionError when recognition fails.
    std::vector<RecognizedLine> recognize(const PixelBuffer& picture, double minimumTextHeight = 0);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qm
