// Hiding a secret from the redact sheet end to end: the screen shows an e-mail address, the
// sheet's scan covers it with a mask, and the exported video no longer shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include "analysis/sensitive_text_scanner.hpp"
#include "app/sheets/redact_sheet.hpp"
#include "app/shell/export_mode.hpp"
#include "editor/editor_document.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/still_preview.hpp"
#include "generated/sample_project.hpp"
#include "support/vision_fixtures.hpp"

using namespace qm;
using namespace qm::testing;

TEST(RedactSheetExport, TheMaskOfAFoundSecretHidesItInTheExport) {
    EditorTempFolder folder;
    DemoProjectOptions options;
    options.duration = 2.0;
    options.width = 960;
    options.height = 600;
    options.fps = 10;
    options.includeCamera = false;
    options.includeMic = false;
    options.includeSystemAudio = false;
    options.includeKeystrokes = false;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "Secret.qmproj", options);
    const RecordingManifest manifest = package.loadManifest();
    ASSERT_TRUE(manifest.tracks.screen);
    const auto screen = package.recordingURL() / manifest.tracks.screen->file;
    const std::vector<TextLine> lines{{"Write to jane.doe@example.com today", QPointF(80, 250)}};
    writeMovie(screen, options.width, options.height, options.fps, 20,
               [&](int) { return textFrame(options.width, options.height, lines, 36); });

    auto env = qtEditorEnvironment(std::make_shared<MemoryEditorSettings>());
    env.makePreview = [](std::shared_ptr<const RecordingAssets> assets) { return std::make_unique<StillPreview>(assets); };
    auto doc = EditorDocument::open(package, env);
    RedactSheet sheet(*doc, nullptr);
    sheet.kinds = {SensitiveKind::email};
    sheet.show();
    sheet.scan();
    const auto pictures = std::filesystem::path(QApplication::applicationDirPath().toStdString()).parent_path() /
                          "test-output" / "sheets";
    std::filesystem::create_directories(pictures);
    bool reading = false;
    for (QLabel* l : sheet.findChildren<QLabel*>())
        reading |= l->isVisibleTo(&sheet) && l->text() == QString::fromUtf8("Reading the screen\u2026 0%");
    EXPECT_TRUE(reading);
    sheet.adjustSize();
    sheet.grab().save(QString::fromStdString((pictures / "redact-scanning.png").string()));
    QElapsedTimer timer;
    timer.start();
    while (!sheet.found && timer.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(sheet.found, 1) << doc->notice().value_or("");
    bool covered = false;
    for (QLabel* l : sheet.findChildren<QLabel*>())
        covered |= l->isVisibleTo(&sheet) && l->text().contains("Covered 1 secret. They're on the Masks lane.");
    EXPECT_TRUE(covered);
    sheet.adjustSize();
    sheet.grab().save(QString::fromStdString((pictures / "redact-found.png").string()));
    ASSERT_FALSE(doc->project().masks.empty());
    EXPECT_EQ(doc->project().masks.front().kind, MaskKind::solid);
    ASSERT_TRUE(doc->save());

    const auto output = folder.path() / "out.mp4";
    const ExportModeOutcome outcome = runExportMode(package.url, output);
    ASSERT_TRUE(outcome.succeeded) << outcome.line;
    SensitiveTextScanner::Options scan;
    scan.kinds = {SensitiveKind::email};
    const auto inExport = SensitiveTextScanner::scan(output, 2.0, std::nullopt, scan, [](double) {});
    EXPECT_TRUE(inExport.empty()) << inExport.size() << " detections left in the export";
}
