// The sound of an exported video, decoded back: the voice where it speaks, the music ducked
// under it and fading over the last second.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/export_test_support.hpp"
#include "platform/media/audio_reader.hpp"
#include "platform/media/sound_file.hpp"
#include "export/export_engine.hpp"

namespace qm {
namespace {

using testing::TempFolder;

std::vector<float> tone(double frequency, double amplitude, double length, const std::vector<TimeRange>& spans = {}) {
    std::vector<float> out(static_cast<std::size_t>(length * 48000));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / 48000;
        bool on = spans.empty();
        for (const auto& s : spans) on = on || s.contains(t);
        out[i] = on ? static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * t)) : 0.0f;
    }
    return out;
}

// Amplitude of one frequency in the left channel of [from, to) seconds, averaged over
// short stretches (Goertzel).
double level(const std::vector<float>& stereo, double from, double to, double frequency) {
    double sum = 0;
    int count = 0;
    for (double a = from; a + 0.05 <= to + 1e-9; a += 0.05, ++count) {
        const auto i0 = static_cast<std::size_t>(a * 48000), i1 = static_cast<std::size_t>((a + 0.05) * 48000);
        const double w = 2 * std::numbers::pi * frequency / 48000;
        double s1 = 0, s2 = 0;
        for (std::size_t i = i0; i < i1 && 2 * i < stereo.size(); ++i) {
            const double s0 = stereo[2 * i] + 2 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        sum += 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2)) / static_cast<double>(i1 - i0);
    }
    return sum / count;
}

TEST(ExportSound, MusicDucksUnderTheVoiceAndFadesOut) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    DemoProjectOptions options;
    options.duration = 5;
    options.width = 160;
    options.height = 100;
    options.fps = 10;
    options.includeCamera = false;
    options.includeMic = false;
    options.includeSystemAudio = false;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "sound.qmproj", options);
    Project project = package.loadProject();
    project.audio.musicVolume = 0.5;
    project.audio.musicDuckUnderVoice = true;
    ExportSettings settings = project.exportDefaults;
    settings.resolution = ExportResolution::source;
    settings.fps = 10;
    settings.embedChapters = false;

    const std::vector<TimeRange> speech = {{1.0, 2.0}};
    AudioDerivatives derivatives;
    derivatives.processedMicURL = folder.path() / "voice.caf";
    derivatives.musicURL = folder.path() / "music.caf";
    derivatives.speechRanges = speech;
    writeMonoFloatCaf(*derivatives.processedMicURL, tone(1000, 0.4, 5, speech), 48000);
    writeMonoFloatCaf(*derivatives.musicURL, tone(300, 1.0, 1.5), 48000);

    const auto out = folder.path() / "sound.mp4";
    ExportEngine engine(project, std::make_shared<const RecordingAssets>(package), settings, derivatives, {}, {});
    engine.run(out, {});

    AudioReader reader(out, 48000, 2);
    std::vector<float> sound;
    reader.readAll(sound);
    ASSERT_GE(sound.size(), static_cast<std::size_t>(4.9 * 48000 * 2));
    // Music: 0.5 before and after the speech, a quarter of it during, fading in the last second.
    EXPECT_NEAR(level(sound, 0.1, 0.7, 300), 0.5, 0.06);
    EXPECT_NEAR(level(sound, 1.1, 1.9, 300), 0.125, 0.03);
    EXPECT_NEAR(level(sound, 2.4, 3.8, 300), 0.5, 0.06);
    EXPECT_NEAR(level(sound, 4.2, 4.4, 300), 0.5 * 0.7, 0.06);
    EXPECT_LT(level(sound, 4.8, 4.95, 300), 0.1);
    // The voice only where it speaks.
    EXPECT_NEAR(level(sound, 1.1, 1.9, 1000), 0.4, 0.05);
    EXPECT_LT(level(sound, 2.4, 3.8, 1000), 0.02);
}

}  // namespace
}  // namespace qm
