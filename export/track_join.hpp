#pragma once
// Joins stretches of movies end to end into one track of a new QuickTime file: the pieces of
// a recording around a retake and the take itself. Every piece has a nominal length; what a
// source lacks (a missing file, no track of the kind, a file shorter than claimed) becomes an
// empty stretch, so every track joined from the same pieces has the same length.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm {

struct JoinPiece {
    std::optional<std::filesystem::path> source;  // none: an empty stretch
    double sourceStart = 0;                       // seconds into the source
    double sourceEnd = 0;                         // read up to here (and never past the source's end)
    double length = 0;                            // the piece's nominal length in seconds
};

struct TrackJoinError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How a track was joined.
struct TrackJoinCounts {
    bool copied = false;         // pictures passed through, only those at cuts encoded again
    long copiedPictures = 0;
    long encodedPictures = 0;    // all of them when not copied
};

// Writes the pieces' video (isVideo) or sound one after another into `output` (a fragmented
// QuickTime movie), replacing any file there. H.264 or HEVC pictures of sources of one codec
// and size are copied, and only those from a cut between two key frames up to the next key
// frame are encoded again; otherwise pictures are decoded and encoded again in the first
// source's codec and size (a picture of another size is scaled to it). An empty video stretch holds no
// pictures. Sound is written at the first source's rate and channels, with silence in empty
// stretches and to the full nominal length. Throws MediaError when a source cannot be read and
// TrackJoinError when the file cannot be written.
// `copyWherePossible` false always encodes again (for comparing the two in bench/).
TrackJoinCounts joinTrack(const std::vector<JoinPiece>& pieces, bool isVideo, const std::filesystem::path& output,
                          bool copyWherePossible = true);

}  // namespace qm
