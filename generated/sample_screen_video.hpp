#pragma once
// The sample project's screen track: a movie of a made-up task-tracking window, drawn frame
// by frame, that follows the sample's scripted clicks and typing. Also the two video-writer
// routines that the sample camera track shares.
#include <filesystem>
#include <memory>

#include "generated/sample_project_options.hpp"

class QPainter;

namespace qm {

class MovieWriter;

// A QuickTime movie writer for H.264 at width × height and `fps`, at an average bit rate of
// width × height × fps / 6 bits per second, a key frame every two seconds and no frame
// reordering; presentation times are in frames (time scale `fps`). Any earlier file at `url`
// is replaced when the movie is finished. Throws MediaError.
std::unique_ptr<MovieWriter> makeVideoWriter(const std::filesystem::path& url, int width, int height, int fps);

// Completes the movie; returns once the file is in place. Throws MediaError.
void finishVideoWriter(MovieWriter& writer);

// The average bit rate makeVideoWriter asks for.
long long sampleVideoBitRate(int width, int height, int fps);

// Writes frames 0 to the integer part of duration × fps, frame i at i / fps seconds.
// Throws DemoOptionsError, DemoError or MediaError.
void writeScreenVideo(const std::filesystem::path& url, const DemoProjectOptions& options);

// Paints one whole frame at `time` seconds onto a painter whose coordinates are pixels from
// the top-left corner of a width × height picture.
void drawSampleWindow(QPainter& context, double time, double width, double height);

// The number of characters of the typed sentence shown at `time`.
int typedCharacterCount(double time);

}  // namespace qm
