#include "platform/vision/text_recognizer.hpp"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>
#include <system_error>

#include "platform/vision/vision_error.hpp"

namespace qm {

namespace {

constexpr const char* modelPackage = "tesseract-ocr-eng";

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};

// Luma of premultiplied, opaque-or-not BGRA: text on a transparent area reads as on black.
std::vector<std::uint8_t> greyOf(const PixelBuffer& picture) {
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = picture.row(y);
        std::uint8_t* out = grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
        for (int x = 0; x < picture.width; ++x, in += 4) {
            out[x] = static_cast<std::uint8_t>((in[0] * 1868 + in[1] * 9617 + in[2] * 4899 + 8192) >> 14);
        }
    }
    return grey;
}

}  // namespace

std::string RecognizedLine::text() const {
    std::string joined;
    for (const RecognizedWord& word : words) {
        if (!joined.empty()) joined += ' ';
        joined += word.text;
    }
    return joined;
}

struct TextRecognizer::State {
    tesseract::TessBaseAPI api;
};

std::filesystem::path TextRecognizer::defaultModelFolder() {
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix != nullptr && *prefix != '\0') return prefix;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

TextRecognizer::TextRecognizer(const std::filesystem::path& modelFolder) : state_(std::make_unique<State>()) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(modelFolder / "eng.traineddata", error)) {
        throw VisionUnavailableError(std::string("Text recognition is unavailable: the English model is not installed "
                                                 "(install the package ") +
                                     modelPackage + ").");
    }
    // Recognition settings must be given before the model loads to take effect.
    if (state_->api.Init(modelFolder.string().c_str(), "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        throw VisionUnavailableError(std::string("Text recognition is unavailable: the English model could not be "
                                                 "loaded (reinstall the package ") +
                                     modelPackage + ").");
    }
    state_->api.SetVariable("debug_file", "/dev/null");
    state_->api.SetVariable("user_defined_dpi", "96");
    // Screens hold scattered labels, fields and paragraphs: find as much text as there is.
    state_->api.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
}

TextRecognizer::~TextRecognizer() { state_->api.End(); }

std::vector<RecognizedLine> TextRecognizer::recognize(const PixelBuffer& picture, double minimumTextHeight) {
    std::vector<RecognizedLine> lines;
    if (picture.width <= 0 || picture.height <= 0) return lines;
    // Pictures are read in parallel, one per thread; the recognizer's own OpenMP threads would
    // only compete with them (and spin while waiting, which made a loaded machine crawl), so
    // its parallel regions run on the calling thread. (The setting is process-wide; nothing
    // else here uses OpenMP: OpenCV runs on its own thread pool.)
    omp_set_num_threads(1);
    omp_set_max_active_levels(0);
    const std::vector<std::uint8_t> grey = greyOf(picture);
    tesseract::TessBaseAPI& api = state_->api;
    api.SetImage(grey.data(), picture.width, picture.height, 1, picture.width);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw VisionError("Text recognition failed on a frame of the recording.");
    }
    const double minimumHeight = minimumTextHeight * picture.height;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        RecognizedLine* line = nullptr;
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) || line == nullptr) {
                int l = 0, t = 0, r = 0, b = 0;
                it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b);
                lines.push_back(RecognizedLine{{}, ImageRect{l, t, r - l, b - t}});
                line = &lines.back();
            }
            std::unique_ptr<char[], TextDeleter> text(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!text || *text.get() == '\0') continue;
            int l = 0, t = 0, r = 0, b = 0;
            if (!it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) continue;
            if (b - t < minimumHeight) continue;
            line->words.push_back(
                RecognizedWord{text.get(), ImageRect{l, t, r - l, b - t}, it->Confidence(tesseract::RIL_WORD)});
        } while (it->Next(tesseract::RIL_WORD));
    }
    api.Clear();
    std::erase_if(lines, [](const RecognizedLine& l) { return l.words.empty(); });
    return lines;
}

}  // namespace qm
