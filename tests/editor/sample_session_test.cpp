// The document over a real recording with the real services: the sample project's
// microphone gives the waveform, its screen movie the filmstrip, and a save renders the
// package thumbnail through the compositor. The pictures are kept under test-output/ to
// look at.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include "support/wait.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/still_preview.hpp"
#include "editor_fixture.hpp"
#include "generated/sample_project.hpp"
#include "render/gpu_context.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using namespace qm::testing;

using qm::test::waitFor;

TEST(SampleSession, WaveformFilmstripEditAndThumbnailFromARealRecording) {
    EditorTempFolder folder;
    DemoProjectOptions options;
    options.duration = 4.0;
    options.width = 320;
    options.height = 200;
    options.fps = 15;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "Sample.qmproj", options);
    std::filesystem::remove(package.projectURL());

    auto env = qtEditorEnvironment(std::make_shared<MemoryEditorSettings>());
    env.makePreview = [](std::shared_ptr<const RecordingAssets> assets) {
        return std::make_unique<StillPreview>(assets);
    };
    std::shared_ptr<EditorDocument> doc = EditorDocument::open(package, env);
    EXPECT_EQ(doc->project().name, "Sample");
    // Opening fills the filmstrip too: each run ends by publishing the whole strip.
    int wholeStrips = 0;
    const std::size_t stripLength = EditorDocument::filmstripTimes(package.loadManifest().duration).size();
    doc->observe([&](EditorDocument::Field field) {
        if (field == EditorDocument::Field::thumbnails && doc->thumbnails().size() == stripLength) ++wholeStrips;
    });

    bool filmstripDone = false;
    doc->loadThumbnails([&] { filmstripDone = true; });
    ASSERT_TRUE(waitFor([&] { return filmstripDone && !doc->waveform().empty(); }));
    EXPECT_EQ(doc->waveform().size(), 400u);
    EXPECT_EQ(std::filesystem::file_size(package.derivedURL() / "waveform-mic.bin"), 1600u);
    ASSERT_EQ(doc->thumbnails().size(), 8u);
    EXPECT_LE(doc->thumbnails()[0].image.width(), 240);

    // A contact sheet of the filmstrip, to look at.
    const auto out = std::filesystem::path(QM_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(out);
    const QImage& first = doc->thumbnails()[0].image;
    QImage sheet(first.width() * 8, first.height(), QImage::Format_RGB32);
    QPainter painter(&sheet);
    for (int i = 0; i < 8; ++i) painter.drawImage(i * first.width(), 0, doc->thumbnails()[i].image);
    painter.end();
    EXPECT_TRUE(sheet.save(QString::fromStdString((out / "filmstrip.png").string())));

    // The opening's own filmstrip finished too, so nothing is left running.
    EXPECT_TRUE(waitFor([&] { return wholeStrips >= 2; }));

    doc->addZoom(ZoomStyle::classic, 1.0);
    EXPECT_EQ(doc->undoManager().undoActionName(), "Add Zoom");
    doc->keep();
    EXPECT_FALSE(doc->isDirty());
    EXPECT_TRUE(package.loadProject().isKept);
    QM_REQUIRE_GPU();  // the thumbnail is drawn by the compositor, on a worker
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(package.thumbnailURL()); }));
    QImage thumbnail(QString::fromStdString(package.thumbnailURL().string()));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.width(), 640);
    EXPECT_EQ(thumbnail.height() % 2, 0);
    std::filesystem::copy_file(package.thumbnailURL(), out / "thumbnail.jpg",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace qm
