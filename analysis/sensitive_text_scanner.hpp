#pragma once
// Finds secrets that were visible on screen during a recording (addresses, keys, tokens,
// card numbers): samples the screen movie, reads the text of each sampled frame, and reports
// each secret with the frame's time, the rectangle of its characters and its kind. A frame
// that looks the same as the last frame read reuses that frame's findings.
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "analysis/analysis_progress.hpp"
#include "core/model/geometry.hpp"
#include "core/story/sensitive_text.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "platform/vision/text_recognizer.hpp"
#include "core/model/cancellation.hpp"

namespace qm {

struct SensitiveTextScanner {
    struct Options {
        std::set<SensitiveKind> kinds{SensitiveKind::email, SensitiveKind::apiKey, SensitiveKind::token,
                                      SensitiveKind::jwt, SensitiveKind::card};
        double rate = 2.0;  // samples per second
    };

    // Reads the lines of text of one full-size frame. A reader is used by one thread at a time.
    using LineReader = std::function<std::vector<RecognizedLine>(const PixelBuffer&)>;
    // Makes one reader per worker thread. Throws when text recognition is unavailable.
    using LineReaderFactory = std::function<LineReader()>;

    static constexpr int thumbnailWidth = 64;
    static constexpr int thumbnailHeight = 40;
    // Frames whose thumbnail differs less than this from the last frame read reuse its findings.
    static constexpr double reuseDifference = 0.002;
    // Text lower than this fraction of the frame's height is not read.
    static constexpr double minimumTextHeight = 0.006;

    // The reader over the packaged text recognizer.
    static LineReaderFactory defaultReaders();

    // The times sampled at `rate` over [0, duration], keeping only those inside one of
    // `ranges` (start inside, end outside) when ranges are given.
    static std::vector<double> sampleTimes(double duration, const std::optional<std::vector<TimeRange>>& ranges,
                                           double rate);

    // The detections of one read frame: every classifier match of a kind in `kinds` in each
    // line, with the rectangle of the matched characters (each word's box shared evenly among
    // its characters) in fractions of the frame, origin top left.
    static std::vector<SensitiveDetection> detectionsInLines(const std::vector<RecognizedLine>& lines, int width,
                                                             int height, double t,
                                                             const std::set<SensitiveKind>& kinds);

    // Scans the screen movie. Frames are decoded in order of time and read by a pool of
    // workers sized to the machine; the result is in order of time, and within a frame in
    // reading order. `workers` bounds the pool (0: one per processor core). Throws CancellationError when cancelled,
    // the reader's error when a frame cannot be read (nothing partial is returned), std::invalid_argument for a NaN or
    // infinite rate, and VisionUnavailableError when text recognition is not installed.
    static std::vector<SensitiveDetection> scan(const std::filesystem::path& screenURL, double duration,
                                                const std::optional<std::vector<TimeRange>>& ranges,
                                                const Options& options, const AnalysisProgress& progress,
                                                const CancellationCheck& isCancelled = {},
                                                const LineReaderFactory& readers = {}, unsigned workers = 0);
};

}  // namespace qm
