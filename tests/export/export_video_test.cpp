// Exports of a small sample package to MPEG-4: what the file holds, and what cancelling and
// failing leave behind.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/package/file_io.hpp"
#include "support/export_test_support.hpp"
#include "platform/media/media_probe.hpp"
#include "export/export_engine.hpp"
#include "platform/gpu/gpu_device.hpp"

namespace qm {
namespace {

using testing::TempFolder;

std::unique_ptr<ExportEngine> makeEngine(const std::filesystem::path& package, ExportFormat format = ExportFormat::mp4) {
    ProjectPackage p(package);
    auto assets = std::make_shared<const RecordingAssets>(p);
    Project project = p.loadProject();
    ExportSettings settings = project.exportDefaults;
    settings.format = format;
    return std::make_unique<ExportEngine>(project, assets, settings, AudioDerivatives{}, std::vector<TimeRange>{},
                                          std::vector<FaceSample>{});
}

// The top-level boxes of an MPEG-4 file, in order.
std::vector<std::string> topLevelBoxes(const std::filesystem::path& file) {
    const std::string bytes = readWholeFile(file);
    std::vector<std::string> boxes;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i) size = (size << 8) | static_cast<unsigned char>(bytes[at + i]);
        boxes.push_back(bytes.substr(at + 4, 4));
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i) size = (size << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        if (size < 8) break;
        at += size;
    }
    return boxes;
}

TEST(ExportVideo, WritesTheStyledVideoWithSoundAndChapters) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const auto out = folder.path() / "out.mp4";
    auto engine = makeEngine(package);
    std::vector<ExportProgress> reports;
    engine->run(out, [&](const ExportProgress& p) { reports.push_back(p); });

    ProjectPackage p(package);
    const Project project = p.loadProject();
    const ExportPlan plan = ExportEngine::plan(project, RecordingAssets(p), project.exportDefaults);
    const MediaInfo info = probeMedia(out);
    ASSERT_TRUE(info.video.has_value());
    EXPECT_EQ(info.video->codecName, "h264");
    EXPECT_EQ(info.video->width, static_cast<int>(plan.canvas.width));
    EXPECT_EQ(info.video->height, static_cast<int>(plan.canvas.height));
    EXPECT_EQ(info.video->frameCount, plan.frameCount);
    EXPECT_EQ(info.video->colorPrimaries, "bt709");
    EXPECT_EQ(info.video->colorTransfer, "bt709");
    EXPECT_EQ(info.video->colorMatrix, "bt709");
    ASSERT_EQ(info.audio.size(), 1u);
    EXPECT_EQ(info.audio[0].codecName, "aac");
    EXPECT_EQ(info.audio[0].sampleRate, 48000);
    EXPECT_EQ(info.audio[0].channels, 2);
    ASSERT_EQ(info.chapters.size(), 2u);
    EXPECT_EQ(info.chapters[0].title, "Getting started");
    EXPECT_EQ(info.chapters[1].title, "Second step");
    EXPECT_NEAR(info.chapters[1].start, 1.2, 0.01);
    EXPECT_NEAR(info.chapters[1].end, 2.0, 0.01);
    EXPECT_GE(info.textStreams, 1);

    const auto boxes = topLevelBoxes(out);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end());
    ASSERT_NE(mdat, boxes.end());
    EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin());

    const std::string profile = testing::commandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries stream=profile -of csv=p=0 '" + out.string() + "' 2>/dev/null");
    if (!profile.empty()) {
        EXPECT_EQ(profile.substr(0, 4), "High");
    }

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().framesDone, 1);
    EXPECT_DOUBLE_EQ(reports.back().fraction, 1.0);
    EXPECT_EQ(testing::strayFiles(folder.path(), {"copy.qmproj", "out.mp4"}), 0);
}

TEST(ExportVideo, CancelBeforeOrDuringARunKeepsThePreviousFile) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const auto out = folder.path() / "out.mp4";
    writeFileAtomically(out, "the previous export");

    auto before = makeEngine(package);
    before->cancel();
    try {
        before->run(out, {});
        FAIL() << "no error";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::cancelled);
    }
    EXPECT_EQ(readWholeFile(out), "the previous export");

    auto during = makeEngine(package);
    EXPECT_THROW(during->run(out, [&](const ExportProgress&) { during->cancel(); }), ExportError);
    EXPECT_EQ(readWholeFile(out), "the previous export");
    EXPECT_EQ(testing::strayFiles(folder.path(), {"copy.qmproj", "out.mp4"}), 0);

    // Without a previous file, a cancelled export leaves none.
    const auto fresh = folder.path() / "fresh.mp4";
    auto again = makeEngine(package);
    EXPECT_THROW(again->run(fresh, [&](const ExportProgress&) { again->cancel(); }), ExportError);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// The motion of an hour's recording is some 430,000 samples of spring simulation: a cancel
// that comes while it is built stops the build at its next look, and the export says it was
// cancelled rather than that the project could not be prepared.
TEST(ExportVideo, ACancelStopsTheMotionBuild) {
    Project project("Long", 3600);
    project.normalize();
    const MotionInput input{project, CursorLog(), FrameFit{1.0, {1, 1}, true}};
    int looks = 0;
    bool cancelled = false;
    try {
        ExportEngine::motionFor(input, [&] {
            ++looks;
            cancelled = looks >= 3;  // the cancel arrives during the build
            return cancelled;
        });
        FAIL() << "the build was not stopped";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::cancelled);
    }
    // The build stopped at the look that saw the cancel (it looks every 4096 samples); the
    // engine asks once more, to tell a cancel from a build that failed.
    EXPECT_EQ(looks, 4);

    // Not cancelled, the same build finishes.
    const auto track = ExportEngine::motionFor(input, [] { return false; });
    ASSERT_NE(track, nullptr);
    EXPECT_GT(track->samples().size(), 400000u);
}

TEST(ExportVideo, AFailureInTheFrameLoopStopsEverythingAndKeepsThePreviousFile) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const auto out = folder.path() / "out.mp4";
    writeFileAtomically(out, "the previous export");
    // The camera cutout asks the mask provider for every frame; make it fail on the fifth.
    ProjectPackage p(package);
    Project project = p.loadProject();
    project.look.camera.cutout = true;
    project.look.camera.hidden = false;
    p.saveProject(project);
    auto engine = makeEngine(package);
    int calls = 0;
    engine->cameraMaskProvider = [&](const std::shared_ptr<const PixelBuffer>&) -> std::shared_ptr<const PixelBuffer> {
        if (++calls == 5) throw std::runtime_error("The person could not be found.");
        return nullptr;
    };
    try {
        engine->run(out, {});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The person could not be found.");
    }
    EXPECT_GE(calls, 5);
    EXPECT_LT(calls, 10);  // the other stages stopped soon after
    EXPECT_EQ(readWholeFile(out), "the previous export");
    EXPECT_EQ(testing::strayFiles(folder.path(), {"copy.qmproj", "out.mp4"}), 0);
}

// Huge pages are off while an export runs (the encoder's pictures take less memory so), and
// the process's own setting is back when it ends, finished or cancelled.
TEST(ExportVideo, HugePagesAreOffDuringAnExportAndAsBeforeAfterIt) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const int original = prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0);
    for (const int before : {0, 1}) {
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "huge pages disabled before: " << before << ", cancelled: " << cancelled);
            ASSERT_EQ(prctl(PR_SET_THP_DISABLE, before, 0, 0, 0), 0);
            auto engine = makeEngine(package);
            int during = -1;
            auto run = [&] {
                engine->run(folder.path() / "out.mp4", [&](const ExportProgress&) {
                    during = prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0);
                    if (cancelled) engine->cancel();
                });
            };
            if (cancelled) {
                EXPECT_THROW(run(), ExportError);
            } else {
                run();
            }
            EXPECT_EQ(during, 1);
            EXPECT_EQ(prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0), before);
        }
    }
    prctl(PR_SET_THP_DISABLE, original, 0, 0, 0);
}

// Memory freed while an export runs goes back to the system during the export, not only when
// it ends: here holes left in another thread's pool, which that pool would keep on its own.
TEST(ExportVideo, MemoryFreedWhileAnExportRunsGoesBackToTheSystemDuringIt) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    constexpr std::size_t block = 64 * 1024, blocks = 128;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::vector<void*> holes, kept;
    std::mutex mutex;
    std::condition_variable changed;
    bool made = false, done = false;
    // Every other block freed, so none of the freed memory is at the top of the thread's pool.
    std::thread holder([&] {
        for (std::size_t i = 0; i < blocks; ++i) {
            for (auto* list : {&holes, &kept}) {
                list->push_back(std::malloc(block));
                std::memset(list->back(), 1, block);
            }
        }
        for (void* hole : holes) std::free(hole);
        std::unique_lock lock(mutex);
        made = true;
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return made; });
    }
    // The resident pages well inside the freed blocks.
    auto residentPages = [&] {
        std::size_t resident = 0;
        for (void* hole : holes) {
            const auto first = (reinterpret_cast<std::uintptr_t>(hole) + 2 * page) & ~(page - 1);
            const auto end = (reinterpret_cast<std::uintptr_t>(hole) + block) & ~(page - 1);
            std::vector<unsigned char> pages((end - first) / page);
            if (mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0) continue;
            for (const unsigned char p : pages) resident += p & 1;
        }
        return resident;
    };
    EXPECT_GT(residentPages(), blocks);

    auto engine = makeEngine(package);
    std::size_t fewestDuring = SIZE_MAX;
    engine->pictureObserver = [&](std::int64_t index, const PixelBuffer&) {
        if (index > 0) fewestDuring = std::min(fewestDuring, residentPages());
    };
    engine->run(folder.path() / "out.mp4", {});
    EXPECT_EQ(fewestDuring, 0u);

    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    holder.join();
    for (void* block : kept) std::free(block);
}

// A picture the GPU will not take (wider than its largest texture) mid-export is never
// drawn as a black or stale frame: the export ends with the reason and keeps what was there.
// With a renderer that can only run on the CPU, an export whose frames the CPU finishes whole
// never opens the GPU, whose driver would load a compiler of some 65 MB. Runs in a process of
// its own: once opened, the GPU stays open for the whole process.
TEST(ExportVideo, AnExportTheCpuFinishesWholeNeverOpensTheGpu) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            TempFolder folder;
            const auto out = folder.path() / "out.mp4";
            auto engine = makeEngine(testing::copyOfFixture(folder.path()));
            engine->run(out, {});
            const MediaInfo info = probeMedia(out);
            const bool wholeOnCpu = info.video && engine->framesWithoutGpu() == info.video->frameCount;
            std::_Exit(gpu::Device::opened() ? 3 : wholeOnCpu ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExportVideo, APictureTheGpuRefusesEndsTheExportWithASentence) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const auto out = folder.path() / "out.mp4";
    writeFileAtomically(out, "the previous export");
    ProjectPackage p(package);
    Project project = p.loadProject();
    project.look.camera.cutout = true;
    project.look.camera.hidden = false;
    p.saveProject(project);
    auto engine = makeEngine(package);
    auto tooWide = std::make_shared<PixelBuffer>(20000, 4);
    for (auto& byte : tooWide->bytes) byte = 255;
    engine->cameraMaskProvider = [&](const std::shared_ptr<const PixelBuffer>&) -> std::shared_ptr<const PixelBuffer> {
        return tooWide;
    };
    try {
        engine->run(out, {});
        FAIL() << "no error";
    } catch (const ExportError& e) {
        EXPECT_NE(std::string(e.what()).find("could not be loaded into the GPU"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readWholeFile(out), "the previous export");
    EXPECT_EQ(testing::strayFiles(folder.path(), {"copy.qmproj", "out.mp4"}), 0);
}

}  // namespace
}  // namespace qm
