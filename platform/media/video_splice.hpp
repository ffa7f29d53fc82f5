#pragma once
// Joins stretches of H.264 or HEVC movies end to end by copying their coded pictures: whole groups of
// pictures pass through untouched, and only a stretch that starts between two key frames has
// its first pictures (up to the next key frame) encoded again, with the same codec and size.
// The result is a fragmented QuickTime movie with one video track.
#include <filesystem>
#include <optional>
#include <vector>

namespace qm {

struct VideoSplicePiece {
    std::optional<std::filesystem::path> source;  // none, or no video in it: an empty stretch
    double sourceStart = 0;                       // seconds into the source
    double sourceEnd = 0;                         // read up to here (and never past its end)
    double length = 0;                            // the stretch's nominal length in seconds
};

struct VideoSpliceCounts {
    long copiedPictures = 0;   // passed through as they were coded
    long encodedPictures = 0;  // decoded and encoded again at a cut
};

// Writes the pieces' pictures one after another into `output` (replacing any file there) and
// says how many were copied and how many encoded again. None, with nothing written, when the
// sources cannot be joined by copying: a codec other than H.264 or HEVC in its MPEG-4 form,
// sources of different codecs or sizes, or pictures stored out of order. Throws MediaError when a source cannot be
// read or the file cannot be written.
std::optional<VideoSpliceCounts> spliceVideoByCopying(const std::vector<VideoSplicePiece>& pieces,
                                                      const std::filesystem::path& output);

}  // namespace qm
