#include "export/composition_builder.hpp"

#include "core/motion/timeline_mapper.hpp"
#include "platform/media/media_probe.hpp"

namespace qm {

namespace {

constexpr ClosedRange unitVolume{0, 1};

// The available length of the file's first track of `type`, or absent when it has none.
std::optional<double> trackLength(const std::filesystem::path& file, CompositionMediaType type) {
    const MediaInfo info = probeMedia(file);
    if (type == CompositionMediaType::video) {
        if (!info.video) return std::nullopt;
        return info.video->duration > 0 ? info.video->duration : info.duration;
    }
    if (info.audio.empty()) return std::nullopt;
    return info.audio.front().duration > 0 ? info.audio.front().duration : info.duration;
}

class Build {
public:
    explicit Build(const Project& project) : project_(project), mapper_(project.clips) {}

    const TimelineMapper& mapper() const { return mapper_; }

    // Adds a clip-by-clip track for `file`; false when the file has no track of that type.
    bool addClipTrack(const std::filesystem::path& file, CompositionMediaType type, int& trackID) {
        const auto length = trackLength(file, type);
        if (!length) return false;
        CompositionTrack track;
        track.trackID = trackID = next_++;
        track.mediaType = type;
        track.file = file;
        const bool sound = type == CompositionMediaType::audio;
        track.segments = layOutClipByClip(project_.clips, *length,
                                          sound ? std::optional<double>(CompositionBuilder::muteAboveSpeed) : std::nullopt);
        built.composition.tracks.push_back(std::move(track));
        return true;
    }

    void addRecordedSound(const std::filesystem::path& file, double trackVolume) {
        int id = 0;
        if (!addClipTrack(file, CompositionMediaType::audio, id)) return;
        AudioMixInputParameters p;
        p.trackID = id;
        for (std::size_t i = 0; i < project_.clips.size(); ++i) {
            // Gains are kept in the settings' ranges before they become floats: a damaged
            // value (NaN, 1e308) would otherwise turn the whole mix into noise or an error.
            const double gain = Clip::volumeRange.clamped(project_.clips[i].volume) *
                                AudioSettings::trackVolumeRange.clamped(trackVolume);
            p.volumePoints.push_back({compositionTime(mapper_.outputStarts()[i]), static_cast<float>(gain)});
        }
        p.timePitchAlgorithm = TimePitchAlgorithm::spectral;
        params_.push_back(std::move(p));
    }

    void addClicks(const std::filesystem::path& file) {
        int id = 0;
        if (!addClipTrack(file, CompositionMediaType::audio, id)) return;
        AudioMixInputParameters p;
        p.trackID = id;
        p.volumePoints.push_back({0, static_cast<float>(unitVolume.clamped(project_.look.cursor.clickSoundVolume))});
        params_.push_back(std::move(p));
    }

    void addMusic(const std::filesystem::path& file, const std::vector<TimeRange>& speechRanges) {
        const auto length = trackLength(file, CompositionMediaType::audio);
        if (!length || *length <= 0.1) return;
        const double output = mapper_.outputDuration();
        CompositionTrack track;
        track.trackID = next_++;
        track.mediaType = CompositionMediaType::audio;
        track.file = file;
        track.segments = layOutMusicLoop(output, *length);
        std::vector<TimeRange> spans;
        if (project_.audio.musicDuckUnderVoice) {
            for (const auto& range : speechRanges) {
                if (auto span = mapper_.outputSpanForSource(range)) spans.push_back(*span);
            }
        }
        params_.push_back(musicMixParameters(track.trackID, AudioSettings::musicVolumeRange.clamped(project_.audio.musicVolume),
                                             project_.audio.musicDuckUnderVoice,
                                             mergedDuckSpans(spans), output));
        built.composition.tracks.push_back(std::move(track));
    }

    BuiltComposition finish() {
        if (!params_.empty()) built.audioMix = AudioMix{std::move(params_)};
        return std::move(built);
    }

    BuiltComposition built;

private:
    const Project& project_;
    TimelineMapper mapper_;
    int next_ = 1;
    std::vector<AudioMixInputParameters> params_;
};

template <class Track>
std::optional<std::filesystem::path> fileOf(const ProjectPackage& package, const std::optional<Track>& track) {
    if (!track) return std::nullopt;
    return package.trackURL(track->file);
}

}  // namespace

BuiltComposition CompositionBuilder::buildMain(const Project& project, const ProjectPackage& package,
                                               const RecordingManifest& manifest, const AudioDerivatives& derivatives,
                                               bool includeVideo) {
    Build build(project);
    if (includeVideo) {
        if (auto screen = fileOf(package, manifest.tracks.screen)) {
            int id = 0;
            build.built.hasVideo = build.addClipTrack(*screen, CompositionMediaType::video, id);
        }
    }
    const auto voice = derivatives.processedMicURL ? derivatives.processedMicURL : fileOf(package, manifest.tracks.mic);
    if (voice) build.addRecordedSound(*voice, project.audio.micVolume);
    if (auto system = fileOf(package, manifest.tracks.system)) build.addRecordedSound(*system, project.audio.systemVolume);
    if (derivatives.clickTrackURL) build.addClicks(*derivatives.clickTrackURL);
    if (derivatives.musicURL) build.addMusic(*derivatives.musicURL, derivatives.speechRanges);
    return build.finish();
}

std::optional<BuiltComposition> CompositionBuilder::buildCamera(const Project& project, const ProjectPackage& package,
                                                                const RecordingManifest& manifest) {
    if (!manifest.tracks.camera) return std::nullopt;
    const auto camera = package.trackURL(manifest.tracks.camera->file);
    if (!camera) return std::nullopt;
    Build build(project);
    int id = 0;
    if (!build.addClipTrack(*camera, CompositionMediaType::video, id)) return std::nullopt;
    build.built.hasVideo = true;
    return build.finish();
}

}  // namespace qm
