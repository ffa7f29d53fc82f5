#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/shell/export_mode.hpp"
#include "platform/media/audio_samples.hpp"
#include "support/export_test_support.hpp"

namespace qm {
namespace {

// A 3-second package (the sample's first click is at 2.5 s), small and slow to render.
std::filesystem::path makePackage(const std::filesystem::path& folder) {
    const auto path = folder / "sound.qmproj";
    DemoProjectOptions options;
    options.duration = 3.0;
    options.width = 160;
    options.height = 100;
    options.fps = 10;
    options.includeCamera = false;
    const ProjectPackage package = DemoProjectFactory::create(path, options);
    Project project = package.loadProject();
    project.exportDefaults.resolution = ExportResolution::source;
    project.exportDefaults.fps = 10;
    package.saveProject(project);
    return path;
}

double rmsOfDifference(const std::vector<float>& a, const std::vector<float>& b, double from, double to) {
    const auto first = static_cast<std::size_t>(from * 48000), last = std::min({a.size(), b.size(), static_cast<std::size_t>(to * 48000)});
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
}

TEST(ExportDerivedSound, TheCommandLineExportMixesTheChosenClicksMusicAndVoice) {
    QM_REQUIRE_GPU();
    testing::TempFolder folder;
    ::setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
    const ProjectPackage package(makePackage(folder.path()));

    auto exportWith = [&](const std::string& name, auto&& change) {
        Project project = package.loadProject();
        change(project);
        package.saveProject(project);
        const auto out = folder.path() / (name + ".mp4");
        const auto result = runExportMode(package.url, out);
        EXPECT_TRUE(result.succeeded) << result.line;
        return loadMonoSamplesUninterrupted(out, 48000);
    };
    const auto plain = exportWith("plain", [](Project&) {});
    const auto clicks = exportWith("clicks", [](Project& p) { p.look.cursor.clickSoundID = "mechanical"; });
    const auto music = exportWith("music", [](Project& p) {
        p.look.cursor.clickSoundID.reset();
        p.audio.musicBuiltinID = "calm";
    });
    const auto voice = exportWith("voice", [](Project& p) {
        p.audio.musicBuiltinID.reset();
        p.audio.voiceMode = VoiceMode::podcast;
    });
    ASSERT_GT(plain.size(), 2u * 48000);

    // The click at 2.5 s is heard there and nowhere before it.
    const double atClick = rmsOfDifference(plain, clicks, 2.5, 2.56), before = rmsOfDifference(plain, clicks, 0.5, 2.4);
    EXPECT_GT(atClick, 10 * before) << atClick << " vs " << before;
    // The music plays under the whole video; the processed voice replaces the recorded one.
    EXPECT_GT(rmsOfDifference(plain, music, 0.5, 2.5), 0.005);
    EXPECT_GT(rmsOfDifference(plain, voice, 0.5, 2.5), 0.005);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / "Quillmere" / "Music" / "music-calm.caf"));
    EXPECT_TRUE(std::filesystem::exists(package.derivedURL() / "voice-podcast.caf"));
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace qm
