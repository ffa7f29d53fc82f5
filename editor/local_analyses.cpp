#include "editor/local_analyses.hpp"

#include <QImage>

#include "analysis/face_track.hpp"
#include "analysis/frame_sampler.hpp"
#include "analysis/screen_activity.hpp"
#include "analysis/sensitive_text_scanner.hpp"
#include "analysis/silence_detector.hpp"
#include "analysis/transcription_engine.hpp"
#include "analysis/voice_enhancer.hpp"
#include "analysis/waveform_builder.hpp"
#include "generated/builtin_music.hpp"
#include "generated/click_track_builder.hpp"
#include "core/model/cancellation.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {

std::vector<TimeRange> silences(const std::vector<TimeRange>& speech, double duration, double minimum) {
    return SilenceDetector::silences(speech, duration, minimum);
}

namespace {

CancellationCheck checkOf(const CancelFlag& cancel) {
    return [cancel] { return isCancelled(cancel); };
}

// Runs analysis work, turning its cancellation into the editor's.
template <typename Work>
auto cancellable(Work&& work) {
    try {
        return work();
    } catch (const CancellationError&) {
        throw AnalysisCancelled();
    }
}

class LocalClickTrack : public ClickTrackMaker {
public:
    std::filesystem::path build(const std::vector<ClickEvent>& clicks, double duration, const std::string& soundID,
                                const std::filesystem::path& directory) override {
        return ClickTrackBuilder::build(clicks, duration, soundID, directory);
    }
};

class LocalMusic : public MusicLibrary {
public:
    std::filesystem::path url(const std::string& id, const std::filesystem::path& directory) override {
        return BuiltinMusic::url(id, directory);
    }
};

class LocalVoice : public VoiceCleaner {
public:
    std::optional<std::filesystem::path> process(const std::filesystem::path& input, VoiceMode mode,
                                                 const std::filesystem::path& directory, const ProgressFn& progress,
                                                 const CancelFlag& cancel) override {
        return cancellable([&] { return VoiceEnhancer::process(input, mode, directory, progress, checkOf(cancel)); });
    }
};

class LocalFaces : public FaceTracker {
public:
    std::vector<FaceSample> build(const std::filesystem::path& camera, const std::filesystem::path& cache,
                                  const ProgressFn& progress, const CancelFlag& cancel) override {
        return cancellable([&] { return FaceTrackBuilder::build(camera, cache, progress, checkOf(cancel)); });
    }
};

class LocalSpeech : public SpeechTranscriber {
public:
    std::string engineID() const override { return PocketSphinxEngine::engineID; }
    std::vector<TranscriptWord> transcribe(const std::filesystem::path& audio, const std::optional<std::string>& locale,
                                           const std::vector<std::string>& hints, const ProgressFn& progress,
                                           const CancelFlag& cancel) override {
        return cancellable([&] { return engine_.transcribe(audio, locale, hints, progress, checkOf(cancel)); });
    }

private:
    PocketSphinxEngine engine_;
};

class LocalScreenActivity : public ScreenActivityFinder {
public:
    std::vector<TimeRange> activeRanges(const std::filesystem::path& screen, double duration, double rate,
                                        double minimumThreshold, const ProgressFn& progress,
                                        const CancelFlag& cancel) override {
        return cancellable([&] {
            return ScreenActivityAnalyzer::activeRanges(screen, duration, rate, minimumThreshold, progress,
                                                        checkOf(cancel));
        });
    }
};

class LocalSecrets : public SecretsScanner {
public:
    std::vector<SensitiveDetection> scan(const std::filesystem::path& screen, double duration,
                                         const std::vector<TimeRange>& ranges, const Options& options,
                                         const ProgressFn& progress, const CancelFlag& cancel) override {
        SensitiveTextScanner::Options scanOptions;
        scanOptions.kinds = options.kinds;
        scanOptions.rate = options.rate;
        // An empty list of ranges means the whole recording.
        const std::optional<std::vector<TimeRange>> within =
            ranges.empty() ? std::nullopt : std::optional<std::vector<TimeRange>>(ranges);
        return cancellable(
            [&] { return SensitiveTextScanner::scan(screen, duration, within, scanOptions, progress, checkOf(cancel)); });
    }
};

}  // namespace

std::vector<float> LocalSoundLevels::waveform(const std::filesystem::path& audio, const std::filesystem::path& cache) {
    return WaveformBuilder::build(audio, cache);
}

std::vector<TimeRange> LocalSoundLevels::speechRanges(const std::vector<float>& peaks, int bins) {
    return SilenceDetector::speechRanges(peaks, bins);
}

std::optional<QImage> LocalFrameSource::frame(const std::filesystem::path& video, double time, int maxSide,
                                              double tolerance) {
    std::optional<QImage> image;
    const std::optional<Size2> box =
        maxSide > 0 ? std::optional<Size2>(Size2{static_cast<double>(maxSide), static_cast<double>(maxSide)})
                    : std::nullopt;
    try {
        // The sampler takes the frame within its own 1/30 s of the time, the editor's tolerance.
        (void)tolerance;
        FrameSampler(video).frames({time}, box, [&](double, const std::shared_ptr<const PixelBuffer>& pixels) {
            if (!pixels) return false;
            const QImage view(pixels->bytes.data(), pixels->width, pixels->height,
                              static_cast<qsizetype>(pixels->bytesPerRow), QImage::Format_ARGB32_Premultiplied);
            image = view.copy();
            return false;
        });
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable movie has no frame to show
    }
    return image;
}

MediaAnalyses localMediaAnalyses() {
    MediaAnalyses analyses;
    analyses.sound = std::make_shared<LocalSoundLevels>();
    analyses.clickTrack = std::make_shared<LocalClickTrack>();
    analyses.music = std::make_shared<LocalMusic>();
    analyses.voice = std::make_shared<LocalVoice>();
    analyses.faces = std::make_shared<LocalFaces>();
    analyses.speech = std::make_shared<LocalSpeech>();
    analyses.frames = std::make_shared<LocalFrameSource>();
    analyses.screenActivity = std::make_shared<LocalScreenActivity>();
    analyses.secrets = std::make_shared<LocalSecrets>();
    return analyses;
}

}  // namespace qm
