#pragma once
// What an export will produce, known before it starts: canvas, frame rate, codec, frame
// count, bit rate and an estimate of the file size. A pure function of the look, the
// edited length, the recorded frame size and the export settings.
#include <cstdint>

#include "core/model/closed_range.hpp"
#include "core/model/export_settings.hpp"
#include "core/model/geometry.hpp"
#include "core/model/look_settings.hpp"

namespace qm {

struct ExportPlan {
    // The largest canvas H.264 is used for; larger ones are written as HEVC.
    static constexpr double h264MaxWidth = 4096;
    static constexpr double h264MaxHeight = 2304;
    // Frame rates outside this range (0 from a damaged project file, say) are brought into it
    // before anything is divided by them.
    static constexpr ClosedRange frameRateRange{1, 240};

    Size2 canvas;
    std::int64_t fps = 0;
    std::int64_t bitrate = 0;
    ExportCodec codec = ExportCodec::h264;
    std::int64_t frameCount = 1;
    std::int64_t estimatedBytes = 1;
    bool forcedHEVC = false;

    friend bool operator==(const ExportPlan&, const ExportPlan&) = default;
};

// The settings' frame rate (the GIF rate for a GIF) brought into ExportPlan::frameRateRange.
std::int64_t exportFrameRate(const ExportSettings& settings);

// The plan for a project with this look and output duration over a recording of
// `sourcePixelSize`. Never fails.
ExportPlan planExport(const LookSettings& look, double outputDuration, const Size2& sourcePixelSize,
                      const ExportSettings& settings);

}  // namespace qm
