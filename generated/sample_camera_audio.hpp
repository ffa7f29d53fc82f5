#pragma once
// The sample project's other media: a camera movie of a swaying head-and-shoulders figure in
// front of a gradient, a microphone track of a pulsed tone with pauses, and a system-audio
// track of a steady two-tone chord. Every pixel and sample is computed from the time.
#include <filesystem>

#include "core/model/cancellation.hpp"
#include "generated/sample_project_options.hpp"

class QPainter;

namespace qm {

inline constexpr int sampleCameraWidth = 960;
inline constexpr int sampleCameraHeight = 540;
inline constexpr int sampleCameraFps = 30;
inline constexpr int sampleAudioRate = 48000;

// H.264 in a QuickTime movie, 960 × 540 at 30 frames a second, for `options.duration`.
// Throws DemoOptionsError, DemoError or MediaError.
void writeCameraVideo(const std::filesystem::path& url, const DemoProjectOptions& options);

// Paints the camera picture at `time` onto a 960 × 540 painter (top-left origin).
void drawSampleCamera(QPainter& context, double time);

// The value of every channel of a tone track at `seconds`.
float sampleToneValue(bool system, double seconds);

// AAC in a QuickTime movie at 48 kHz: one channel at 96000 bit/s for the microphone, two at
// 192000 bit/s for the system track, the integer part of duration × 48000 sample frames in
// blocks of at most 4800. `isCancelled` is asked before each block (CancellationError).
// Throws DemoOptionsError for a duration that is negative, not finite or over an hour, and
// MediaError when the file cannot be written.
void writeToneTrack(const std::filesystem::path& url, bool system, double duration,
                    const CancellationCheck& isCancelled = {});

}  // namespace qm
