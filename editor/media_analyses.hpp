#pragma once
// The analyses of the recorded media that an editor document asks for, one narrow interface
// each, named after what the document needs. Every call blocks: the document runs it on a
// background worker and takes the result back to the main thread. Progress callbacks may be
// called from any thread. A call that is stopped through its CancelFlag throws
// AnalysisCancelled; any other failure throws an exception whose what() is a sentence for
// the user.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/editing/dead_time.hpp"
#include "core/model/audio_settings.hpp"
#include "core/model/geometry.hpp"
#include "core/model/transcript.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/story/chapter_plan.hpp"
#include "core/model/project.hpp"
#include "core/story/sensitive_text.hpp"
#include "core/package/recording_assets.hpp"
#include "render/render_scene.hpp"

class QImage;

namespace qm {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;
inline CancelFlag makeCancelFlag() {
    return std::make_shared<std::atomic<bool>>(false);
}
inline bool isCancelled(const CancelFlag& flag) {
    return flag && flag->load();
}

struct AnalysisCancelled : std::runtime_error {
    AnalysisCancelled() : std::runtime_error("The work was cancelled.") {}
};
// Thrown by a service that this computer cannot provide.
struct AnalysisUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using ProgressFn = std::function<void(double)>;

// Peak levels of recorded audio and the spoken stretches in them.
class SoundLevels {
public:
    static constexpr int binsPerSecond = 100;
    virtual ~SoundLevels() = default;
    // The peak magnitude of every 1/100 s of the audio. Reads the cache file when it holds at
    // least 4 bytes; otherwise decodes the audio and writes the cache (raw 32-bit floats).
    virtual std::vector<float> waveform(const std::filesystem::path& audio, const std::filesystem::path& cache) = 0;
    // The spoken stretches (source seconds) of peaks at `bins` per second.
    virtual std::vector<TimeRange> speechRanges(const std::vector<float>& peaks, int bins) = 0;
};

// The quiet stretches between speech: before the first range, between ranges and after the
// last up to the duration, each at least `minimum` long; with no speech, the whole
// duration when that is at least `minimum`.
std::vector<TimeRange> silences(const std::vector<TimeRange>& speech, double duration, double minimum);

// A track of click sounds at the recorded click times.
class ClickTrackMaker {
public:
    virtual ~ClickTrackMaker() = default;
    virtual std::filesystem::path build(const std::vector<ClickEvent>& clicks, double duration,
                                        const std::string& soundID, const std::filesystem::path& directory) = 0;
};

// The looping files of the built-in music tracks.
class MusicLibrary {
public:
    virtual ~MusicLibrary() = default;
    virtual std::filesystem::path url(const std::string& id, const std::filesystem::path& directory) = 0;
};

// The microphone cleaned up for a voice mode; absent for the standard mode.
class VoiceCleaner {
public:
    virtual ~VoiceCleaner() = default;
    virtual std::optional<std::filesystem::path> process(const std::filesystem::path& input, VoiceMode mode,
                                                         const std::filesystem::path& directory,
                                                         const ProgressFn& progress, const CancelFlag& cancel) = 0;
};

// Where the face is in the camera video over time, cached as JSON.
class FaceTracker {
public:
    virtual ~FaceTracker() = default;
    virtual std::vector<FaceSample> build(const std::filesystem::path& camera, const std::filesystem::path& cache,
                                          const ProgressFn& progress, const CancelFlag& cancel) = 0;
};

// Speech to words on this computer.
class SpeechTranscriber {
public:
    virtual ~SpeechTranscriber() = default;
    // The engine's identifier, stored with the transcript.
    virtual std::string engineID() const = 0;
    virtual std::vector<TranscriptWord> transcribe(const std::filesystem::path& audio,
                                                   const std::optional<std::string>& locale,
                                                   const std::vector<std::string>& hints, const ProgressFn& progress,
                                                   const CancelFlag& cancel) = 0;
    // The words spoken in `part` of the audio (its seconds), timed as in the whole audio. By
    // default the whole audio is heard and the words whose middle lies in the part are kept,
    // so each word is heard with the sound around it.
    virtual std::vector<TranscriptWord> transcribePart(const std::filesystem::path& audio, const TimeRange& part,
                                                       const std::optional<std::string>& locale,
                                                       const std::vector<std::string>& hints,
                                                       const ProgressFn& progress, const CancelFlag& cancel) {
        std::vector<TranscriptWord> words;
        for (TranscriptWord& word : transcribe(audio, locale, hints, progress, cancel)) {
            const double middle = (word.start + word.end) / 2;
            if (part.start <= middle && middle < part.end) words.push_back(std::move(word));
        }
        return words;
    }
};

// Still frames of a video.
class StillFrameSource {
public:
    virtual ~StillFrameSource() = default;
    // The frame on screen at `time` seconds (within `tolerance`), scaled to fit a box of
    // `maxSide` pixels with its aspect kept; absent when it cannot be read.
    virtual std::optional<QImage> frame(const std::filesystem::path& video, double time, int maxSide,
                                        double tolerance) = 0;
};

// The stretches in which the screen picture changes.
class ScreenActivityFinder {
public:
    virtual ~ScreenActivityFinder() = default;
    virtual std::vector<TimeRange> activeRanges(const std::filesystem::path& screen, double duration, double rate,
                                                double minimumThreshold, const ProgressFn& progress,
                                                const CancelFlag& cancel) = 0;
};

// Secrets readable on screen.
class SecretsScanner {
public:
    struct Options {
        std::set<SensitiveKind> kinds{SensitiveKind::email, SensitiveKind::apiKey, SensitiveKind::token,
                                      SensitiveKind::jwt, SensitiveKind::card};
        double rate = 2.0;  // samples per second
    };
    virtual ~SecretsScanner() = default;
    virtual std::vector<SensitiveDetection> scan(const std::filesystem::path& screen, double duration,
                                                 const std::vector<TimeRange>& ranges, const Options& options,
                                                 const ProgressFn& progress, const CancelFlag& cancel) = 0;
};

// Chapters, a title and a summary written by the AI service.
class ChapterWriter {
public:
    virtual ~ChapterWriter() = default;
    // How many still frames a request sends (told to the user before the first one).
    virtual int stillFrameCount() const { return 14; }
    // Whether a service is set up to write for (asked on the main thread before each request),
    // and who a request goes to, as the consent question names it.
    virtual bool ready() { return true; }
    virtual std::string recipient() const { return "the AI service"; }
    virtual AIChapterPlan plan(const Project& project, const std::vector<ElementHit>& elements,
                               const std::function<void(const std::string&)>& progress) = 0;
};

// The analyses one document uses. Any may be null: the work it would do is then skipped
// as when this computer cannot provide it.
struct MediaAnalyses {
    std::shared_ptr<SoundLevels> sound;
    std::shared_ptr<ClickTrackMaker> clickTrack;
    std::shared_ptr<MusicLibrary> music;
    std::shared_ptr<VoiceCleaner> voice;
    std::shared_ptr<FaceTracker> faces;
    std::shared_ptr<SpeechTranscriber> speech;
    std::shared_ptr<StillFrameSource> frames;
    std::shared_ptr<ScreenActivityFinder> screenActivity;
    std::shared_ptr<SecretsScanner> secrets;
    std::shared_ptr<ChapterWriter> chapters;
    // Makes `chapters` for one document when it opens, from that document's recording (the
    // AI chapter writer needs it); unused when `chapters` is already set.
    std::function<std::shared_ptr<ChapterWriter>(std::shared_ptr<const RecordingAssets>)> makeChapters;
};

}  // namespace qm
