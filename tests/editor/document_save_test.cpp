// Opening a package, saving, keeping and the autosave of the editor document.
#include <gtest/gtest.h>

#include "core/capture/project_finalizer.hpp"
#include "core/model/json_coding.hpp"
#include "core/package/staging_folder.hpp"
#include "editor_fixture.hpp"

namespace qm {
namespace {

using namespace qm::testing;

Project readProject(const ProjectPackage& package) {
    return package.loadProject();
}

TEST(DocumentOpen, APackageWithoutProjectFileOpensAsAFirstProjectThatIsWrittenOnlyAfterAnEdit) {
    EditorTempFolder folder;
    PackageSpec spec;
    spec.cursor = {clickAt(3, 0.3f, 0.3f), clickAt(9, 0.6f, 0.6f)};
    const auto package = writePackage(folder.path(), spec);
    for (bool zooms : {false, true}) {
        DocumentRig rig;
        rig.settings->zooms = zooms;
        auto& doc = rig.open(package);
        rig.settle();
        rig.scheduler->advance(5);
        EXPECT_EQ(doc.project().name, "Demo");
        EXPECT_EQ(doc.project().zooms.empty(), !zooms);
        EXPECT_FALSE(std::filesystem::exists(package.projectURL()));
        EXPECT_FALSE(doc.isDirty());
    }
    DocumentRig rig;
    auto& doc = rig.open(package);
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.2; });
    rig.scheduler->advance(2.0);
    rig.saves->runAll();
    ASSERT_TRUE(std::filesystem::exists(package.projectURL()));
    EXPECT_EQ(readProject(package).look.padding, 0.2);
}

TEST(DocumentOpen, AMissingManifestMeansNoDocument) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    std::filesystem::remove(package.manifestURL());
    DocumentRig rig;
    EXPECT_ANY_THROW(rig.open(package));
    EXPECT_EQ(rig.doc, nullptr);
}

TEST(DocumentOpen, TracksWithContentAreShown) {
    EditorTempFolder folder;
    PackageSpec spec;
    Project p("Demo", 30);
    p.addLayoutAtOutput(5);
    p.keystrokes.showTimeline = true;
    p.normalize();
    spec.project = p;
    DocumentRig rig;
    auto& doc = rig.open(writePackage(folder.path(), spec));
    EXPECT_EQ(doc.visibleTracks(), (std::set<ExtraTrack>{ExtraTrack::layouts, ExtraTrack::keystrokes}));
}

// A save killed halfway leaves its temporary beside project.json, as a killed write of the
// thumbnail or of a derived cache leaves its own; the next open removes every temporary that
// no writer holds, in the package and its recording and derived folders, and nothing else.
TEST(DocumentOpen, TemporariesOfAKilledSaveAreRemoved) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    const std::filesystem::path left[] = {package.url / ".project.json.0a1b2c3d.tmp", package.url / ".project.json.DEADBEEF.tmp",
                                          package.url / ".thumbnail.jpg.0a1b2c3d.tmp",
                                          package.derivedURL() / ".faces.json.89abcdef.tmp",
                                          package.recordingURL() / ".flags.json.01234567.tmp"};
    const std::filesystem::path kept[] = {package.url / ".project.json.notatemp.tmp", package.url / "project.json.0a1b2c3d.tmp"};
    std::filesystem::create_directories(package.derivedURL());
    for (const auto& file : left) writeFileAtomically(file, "half a project");
    for (const auto& file : kept) writeFileAtomically(file, "something else");
    StagingFile live(package.url / "project.json");  // a writer at work
    DocumentRig rig;
    rig.open(package);
    for (const auto& file : left) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const auto& file : kept) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(std::filesystem::exists(live.path()));
}

TEST(DocumentOpen, AnUnreadableProjectFileIsMovedAsideNeverOverwritten) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    const std::string garbage = "{ this is not a project";
    writeFileAtomically(package.projectURL(), garbage);
    DocumentRig rig;
    auto& doc = rig.open(package);
    ASSERT_TRUE(doc.notice());
    EXPECT_NE(doc.notice()->find("project.unreadable.json"), std::string::npos) << *doc.notice();
    EXPECT_EQ(readWholeFile(package.url / "project.unreadable.json"), garbage);
    EXPECT_EQ(doc.project().name, "Demo");
    doc.keep();
    EXPECT_EQ(readWholeFile(package.url / "project.unreadable.json"), garbage);
    EXPECT_TRUE(readProject(package).isKept);
}

// A package reopened without a readable project.json gets the same first project as a
// finished recording does: the look and zooms of the settings and the default brand kit, its
// logo copied into the package.
TEST(DocumentOpen, AProjectMadeAgainFromTheRecordingKeepsTheDefaultBrandKit) {
    struct Case {
        const char* name;
        std::optional<std::string> projectFile;  // none: no project.json at all
    };
    for (const Case& c : {Case{"missing", std::nullopt}, Case{"unreadable", std::string("{ not a project")}}) {
        SCOPED_TRACE(c.name);
        EditorTempFolder folder;
        PackageSpec spec;
        spec.cursor = {clickAt(4.0, 0.3f, 0.4f)};
        const auto package = writePackage(folder.path(), spec);
        std::filesystem::remove(package.projectURL());
        if (c.projectFile) writeFileAtomically(package.projectURL(), *c.projectFile);
        const auto logo = folder.path() / "kit-logo.png";
        writeFileAtomically(logo, "logo bytes");
        BrandSettings brand;
        brand.color = {0.2, 0.4, 0.6, 1};
        brand.font = BrandFont::serif;
        brand.watermarkEnabled = true;
        brand.watermarkPath = logo.string();

        DocumentRig rig;
        rig.settings->brand = brand;
        rig.settings->look.padding = 0.07;
        auto& doc = rig.open(package);
        const Project& project = doc.project();
        EXPECT_EQ(project.brand.color, brand.color);
        EXPECT_EQ(project.brand.font, BrandFont::serif);
        EXPECT_TRUE(project.brand.watermarkEnabled);
        EXPECT_EQ(project.brand.watermarkPath, "brand-logo.png") << "the logo is the package's own copy";
        EXPECT_EQ(readWholeFile(package.url / "brand-logo.png"), "logo bytes");
        EXPECT_EQ(project.look.padding, 0.07);
        EXPECT_FALSE(project.zooms.empty()) << "the click became an automatic zoom";

        // The same first project a finished recording gets.
        const Project finished = makeFirstProject(package, package.loadManifest(), package.loadCursorLog(),
                                                  package.loadElements(), project.name, rig.settings->look, true, brand);
        EXPECT_EQ(project.brand, finished.brand);
        EXPECT_EQ(project.zooms.size(), finished.zooms.size());
    }
}

TEST(DocumentSave, TenCommitsHalfASecondApartWriteOnceTwoSecondsAfterTheLast) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    DocumentRig rig;
    auto& doc = rig.open(package);
    rig.settle();
    for (int i = 1; i <= 10; ++i) {
        doc.edit("Padding", std::nullopt, [i](Project& p) { p.look.padding = 0.01 * i; });
        if (i < 10) rig.scheduler->advance(0.5);
        EXPECT_TRUE(rig.saves->jobs.empty()) << "written after commit " << i;
    }
    rig.scheduler->advance(1.99);
    EXPECT_TRUE(rig.saves->jobs.empty());
    rig.scheduler->advance(0.01);
    EXPECT_EQ(rig.saves->runAll(), 1u);
    EXPECT_EQ(readProject(package).look.padding, 0.1);
    EXPECT_TRUE(doc.isDirty()) << "an autosave does not clear the dirty state";
    rig.scheduler->advance(10);
    EXPECT_TRUE(rig.saves->jobs.empty());
}

TEST(DocumentSave, ASaveCancelsThePendingAutosaveAndAnOlderAutosaveNeverReplacesIt) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    DocumentRig rig;
    auto& doc = rig.open(package);
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.11; });
    rig.scheduler->advance(1);
    ASSERT_TRUE(doc.save());
    rig.scheduler->advance(5);
    EXPECT_TRUE(rig.saves->jobs.empty()) << "an autosave followed the save";
    EXPECT_EQ(rig.settings->lastLook, doc.project().look);

    // An autosave queued behind a slow writer, then a newer explicit save.
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.22; });
    rig.scheduler->advance(2);
    ASSERT_EQ(rig.saves->jobs.size(), 1u);
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.33; });
    ASSERT_TRUE(doc.save());
    rig.saves->runAll();  // the old autosave finally runs
    EXPECT_EQ(readProject(package).look.padding, 0.33);
}

TEST(DocumentSave, AFailedSaveIsReportedAndKeepsTheDocumentDirty) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    DocumentRig rig;
    auto& doc = rig.open(package);
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.11; });
    std::filesystem::create_directories(package.projectURL() / "blocker");  // project.json cannot be replaced
    EXPECT_FALSE(doc.keep());
    EXPECT_TRUE(doc.isDirty());
    EXPECT_TRUE(doc.saveFailed());
    ASSERT_TRUE(doc.notice());
    EXPECT_EQ(doc.notice()->rfind("The project couldn't be saved.", 0), 0u) << *doc.notice();
    EXPECT_FALSE(rig.settings->lastLook) << "a failed save remembered its look";

    // A failed autosave is reported as well, and the project still counts as not saved.
    doc.setNotice(std::nullopt);
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.12; });
    rig.scheduler->advance(2);
    rig.saves->runAll();
    rig.scheduler->drain();
    EXPECT_TRUE(doc.notice());
    EXPECT_TRUE(doc.saveFailed());

    // Once the disk takes the project again, the next autosave clears the failure.
    std::filesystem::remove_all(package.projectURL());
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.13; });
    rig.scheduler->advance(2);
    rig.saves->runAll();
    rig.scheduler->drain();
    EXPECT_FALSE(doc.saveFailed());
    EXPECT_EQ(readProject(package).look.padding, 0.13);
}

TEST(DocumentSave, KeepingMarksTheProjectKeptWithoutAnUndoStep) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    DocumentRig rig;
    auto& doc = rig.open(package);
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.11; });
    rig.scheduler->advance(1);
    doc.keep();
    EXPECT_TRUE(doc.project().isKept);
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(doc.undoManager().undoCount(), 1u);
    EXPECT_EQ(rig.scheduler->pendingTimers(), 0u) << "keeping re-armed the autosave";
    EXPECT_TRUE(readProject(package).isKept);
    doc.keep();  // already kept: saves again, stays kept and clean
    EXPECT_TRUE(doc.project().isKept);
    EXPECT_FALSE(doc.isDirty());
}

TEST(DocumentSave, TheThumbnailIsTakenAtHalfTheLengthUpToOneSecond) {
    struct Case {
        double duration;
        double t;
    };
    for (const Case c : {Case{10, 1.0}, Case{1.2, 0.6}}) {
        EditorTempFolder folder;
        PackageSpec spec;
        spec.duration = c.duration;
        const auto package = writePackage(folder.path(), spec);
        DocumentRig rig;
        auto& doc = rig.open(package);
        rig.settle();
        doc.save();
        ASSERT_EQ(rig.preview->snapshotTimes.size(), 1u);
        EXPECT_DOUBLE_EQ(rig.preview->snapshotTimes[0], c.t) << c.duration;
        rig.settle();
        QImage written(QString::fromStdString(package.thumbnailURL().string()));
        EXPECT_EQ(written.width(), 640);
    }
}

// What a save costs the main thread: project.json is written before it returns; the still is
// only asked for there, and read, drawn, encoded and written by the background worker. Of
// two saves whose work runs the other way round, the later one's picture stays.
TEST(DocumentSave, ASaveLeavesTheThumbnailsDrawingToTheBackgroundAndTheLatestPictureStays) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    DocumentRig rig;
    auto& doc = rig.open(package);
    rig.settle();
    rig.preview->drawLater = true;
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.1; });
    EXPECT_TRUE(doc.save());
    EXPECT_EQ(readProject(package).look.padding, 0.1) << "the project is on disk when save() returns";
    EXPECT_EQ(rig.preview->drawn, 0) << "nothing was drawn on the main thread";
    EXPECT_FALSE(std::filesystem::exists(package.thumbnailURL()));
    ASSERT_EQ(rig.work->jobs.size(), 1u);

    rig.preview->colour = Qt::darkRed;
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.2; });
    EXPECT_TRUE(doc.save());
    ASSERT_EQ(rig.work->jobs.size(), 2u);
    // The second save's work first, then the first's.
    auto second = std::move(rig.work->jobs.back());
    rig.work->jobs.pop_back();
    second();
    rig.settle();
    EXPECT_EQ(rig.preview->drawn, 2);
    const QImage written(QString::fromStdString(package.thumbnailURL().string()));
    ASSERT_FALSE(written.isNull());
    EXPECT_GT(qRed(written.pixel(10, 10)), 100) << "the earlier save's picture replaced the later one";
    EXPECT_LT(qBlue(written.pixel(10, 10)), 60);
}

TEST(DocumentSave, WithoutAPreviewFrameThereIsNoThumbnailButTheProjectIsSaved) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    DocumentRig rig;
    rig.preview->canSnapshot = false;
    auto& doc = rig.open(package);
    EXPECT_TRUE(doc.save());
    EXPECT_TRUE(std::filesystem::exists(package.projectURL()));
    EXPECT_FALSE(std::filesystem::exists(package.thumbnailURL()));
    EXPECT_TRUE(rig.settings->lastLook);
}

TEST(DocumentSave, AnAutosaveForAClosedDocumentDoesNothing) {
    EditorTempFolder folder;
    const auto package = writePackage(folder.path(), {});
    DocumentRig rig;
    auto& doc = rig.open(package);
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.11; });
    rig.doc.reset();
    rig.scheduler->advance(3);
    EXPECT_TRUE(rig.saves->jobs.empty());
    EXPECT_FALSE(std::filesystem::exists(package.projectURL()));
}

}  // namespace
}  // namespace qm
