#pragma once
// Small pieces of arithmetic of the export paths: a GIF frame's delay in the hundredths of a
// second the format stores, with the rounding remainder carried so the animation keeps
// time, and the chapter marks of a video with their lengths and storable titles.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class GifDelayRounder {
public:
    // The delay to store for a frame shown `pendingDelay` seconds: the carried total rounded
    // to hundredths (halves away from zero), at least 0.02 s; the difference is carried on.
    double delayFor(double pendingDelay);
    double remainder() const { return remainder_; }

private:
    double remainder_ = 0;
};

// A chapter as the video's chapter track holds it, in output seconds.
struct ExportChapter {
    double start = 0;
    double duration = 0;
    std::string title;
    friend bool operator==(const ExportChapter&, const ExportChapter&) = default;
};

// One line of the chapter list, in output seconds and playback order.
struct OutputChapterMark {
    double start = 0;
    std::string title;
};

// Each chapter lasts until the next one starts (the last until the end of the video), at
// least 0.1 s; titles are cut to their first 1000 characters and, should that still need
// more than 65,535 bytes of UTF-8, to as many whole characters as fit.
std::vector<ExportChapter> exportChapters(const std::vector<OutputChapterMark>& marks, double outputDuration);

// The title as the chapter track can store it (see exportChapters).
std::string storableChapterTitle(std::string_view title);

}  // namespace qm
