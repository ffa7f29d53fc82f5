// Save As, copying a frame, extracting the recorded tracks and saving the transcript.
#include <gtest/gtest.h>

#include <functional>

#include "editor/file_commands.hpp"
#include "editor_fixture.hpp"

namespace qm {
namespace {

using namespace qm::testing;
namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ExtractTracks, EveryRecordedTrackIsCopiedUnderTheProjectName) {
    EditorTempFolder folder;
    PackageSpec spec;
    spec.camera = spec.system = true;
    DocumentRig rig;
    auto& doc = rig.open(writePackage(folder.path(), spec));
    const fs::path out = folder.path() / "out";
    fs::create_directories(out);
    rig.dialogs->folderAnswer = out;
    EXPECT_EQ(extractTracks(doc), 4);
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"Demo - camera.mov", "Demo - microphone.caf", "Demo - screen.mov",
                                                      "Demo - system audio.caf"}));
    EXPECT_EQ(readWholeFile(out / "Demo - screen.mov"), "placeholder screen.mov");
    EXPECT_EQ(doc.notice(), "Extracted 4 files.");
    EXPECT_EQ(rig.desktop->shown, (std::vector<fs::path>{out}));
    // Again into the same folder: the copies are replaced.
    EXPECT_EQ(extractTracks(doc), 4);
    EXPECT_EQ(namesIn(out).size(), 4u);
}

TEST(ExtractTracks, OneTrackIsOneFileAndANameCannotLeaveTheFolder) {
    EditorTempFolder folder;
    PackageSpec spec;
    spec.mic = false;
    DocumentRig rig;
    auto& doc = rig.open(writePackage(folder.path(), spec));
    doc.edit("Rename", std::nullopt, [](Project& p) { p.name = "../../etc/Demo"; });
    const fs::path out = folder.path() / "out";
    fs::create_directories(out);
    rig.dialogs->folderAnswer = out;
    EXPECT_EQ(extractTracks(doc), 1);
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"-..-etc-Demo - screen.mov"}));
    EXPECT_EQ(doc.notice(), "Extracted 1 file.");
}

TEST(ExtractTracks, FileNameComponents) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Demo", "Demo"},      {"a/b", "a-b"},
        {"..", "Untitled"},    {"", "Untitled"},
        {".hidden", "hidden"}, {"tab\there", "tab-here"},
        {"  Demo  ", "Demo"},  {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileNameComponent(c.name), c.expected) << c.name;
}

// On a desktop with no file manager and no application for the type, the user is told so and
// where the item is; where they are set up, nothing is said.
TEST(ShowAndOpen, ADesktopThatTakesNothingSaysWhereTheItemIs) {
    EditorTempFolder folder;
    DocumentRig rig;
    auto& doc = rig.open(writePackage(folder.path(), {}));
    const fs::path movie = folder.path() / "out" / "Talk.mp4";
    showInFilesOrSay(doc, movie);
    openOrSay(doc, movie);
    EXPECT_TRUE(rig.dialogs->errors.empty());
    EXPECT_EQ(rig.desktop->shown, (std::vector<fs::path>{movie}));
    EXPECT_EQ(rig.desktop->opened, (std::vector<fs::path>{movie}));

    rig.desktop->takesThem = false;
    showInFilesOrSay(doc, movie);
    openOrSay(doc, movie);
    showInFilesOrSay(doc, doc.package().url.string() + "/");
    const std::string where = (folder.path() / "out").string();
    EXPECT_EQ(rig.dialogs->errors,
              (std::vector<std::string>{
                  "No file manager could show \u201CTalk.mp4\u201D. It is in " + where + ".",
                  "No application could open \u201CTalk.mp4\u201D. It is in " + where + ".",
                  "No file manager could show \u201C" + doc.package().url.filename().string() + "\u201D. It is in " +
                      doc.package().url.parent_path().string() + ".",
              }));
}

TEST(SaveAs, CopiesTheKeptProjectOverWhatIsThereAndOpensTheCopy) {
    EditorTempFolder folder;
    DocumentRig rig;
    auto& doc = rig.open(writePackage(folder.path(), {}));
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.25; });
    const fs::path target = folder.path() / "Copy.qmproj";
    fs::create_directories(target / "stale");
    rig.dialogs->saveAnswer = target;
    rig.dialogs->askAnswer = 1;  // "Cancel": what is there stays
    EXPECT_EQ(saveProjectAs(doc), std::nullopt);
    EXPECT_TRUE(fs::exists(target / "stale"));
    rig.dialogs->askAnswer = 0;  // "Replace"
    ASSERT_EQ(saveProjectAs(doc), target);
    EXPECT_EQ(rig.dialogs->questions,
              std::vector<std::string>(2, "\u201CCopy.qmproj\u201D already exists. Do you want to replace it?"));
    EXPECT_FALSE(fs::exists(target / "stale"));
    EXPECT_FALSE(fs::exists(target / "Demo.qmproj")) << "replaced, not nested";
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().front() == '.', false) << "left behind: " << entry.path();
    const Project copy = ProjectPackage(target).loadProject();
    EXPECT_TRUE(copy.isKept);
    EXPECT_EQ(copy.look.padding, 0.25);
    EXPECT_TRUE(fs::exists(target / "recording" / "manifest.json"));
    EXPECT_EQ(rig.coordinator->calls, (std::vector<std::string>{"close Demo.qmproj", "open Copy.qmproj"}));
    EXPECT_EQ(rig.dialogs->proposedNames.back(), "Demo.qmproj");
}

// With its own place full, the project saved elsewhere is the one on screen, not the last
// one its own place took.
TEST(SaveAs, ACopyMadeWhenTheProjectCannotBeWrittenWhereItIsHoldsTheEditsOnScreen) {
    EditorTempFolder folder;
    DocumentRig rig;
    const auto package = writePackage(folder.path(), {});
    auto& doc = rig.open(package);
    doc.edit("Padding", std::nullopt, [](Project& p) { p.look.padding = 0.25; });
    fs::create_directories(package.projectURL() / "blocker");  // project.json cannot be replaced
    const fs::path target = folder.path() / "Elsewhere.qmproj";
    rig.dialogs->saveAnswer = target;
    ASSERT_EQ(saveProjectAs(doc), target);
    EXPECT_TRUE(doc.saveFailed());
    const Project copy = ProjectPackage(target).loadProject();
    EXPECT_TRUE(copy.isKept);
    EXPECT_EQ(copy.look.padding, 0.25);
}

TEST(SaveAs, TheOpenPackageItselfOrAPlaceInsideItIsRefused) {
    EditorTempFolder folder;
    DocumentRig rig;
    const auto package = writePackage(folder.path(), {});
    auto& doc = rig.open(package);
    for (const fs::path& target : {package.url, package.url / ".", package.url / "inner.qmproj"}) {
        rig.dialogs->saveAnswer = target;
        EXPECT_EQ(saveProjectAs(doc), std::nullopt) << target;
    }
    EXPECT_EQ(rig.dialogs->errors.size(), 3u);
    EXPECT_TRUE(fs::exists(package.manifestURL()));
    EXPECT_FALSE(fs::exists(package.url / "inner.qmproj"));
    EXPECT_TRUE(rig.coordinator->calls.empty());
}

TEST(CopyFrame, NeedsAFrame) {
    EditorTempFolder folder;
    DocumentRig rig;
    rig.preview->canSnapshot = false;
    auto& doc = rig.open(writePackage(folder.path(), {}));
    copyFrameToClipboard(doc);
    EXPECT_EQ(rig.desktop->images, 0);
    EXPECT_EQ(doc.notice(), std::nullopt);
    rig.preview->canSnapshot = true;
    copyFrameToClipboard(doc);
    EXPECT_EQ(rig.desktop->images, 1);
    EXPECT_EQ(doc.notice(), "Frame copied to the clipboard.");
}

void setWords(EditorDocument& doc, std::vector<TranscriptWord> words) {
    doc.edit("Words", std::nullopt,
             [&](Project& p) { p.transcript = Transcript{"pocketsphinx", "en-US", std::move(words)}; });
}

// With no words to write, nothing is asked and no empty file is made: the notice says why.
TEST(ExportTranscript, WritesSubRipTextOrSaysWhyThereIsNone) {
    EditorTempFolder folder;
    DocumentRig rig;
    const auto package = writePackage(folder.path(), {});
    auto& doc = rig.open(package);
    const fs::path file = folder.path() / "Demo.srt";
    rig.dialogs->saveAnswer = file;
    const TranscriptWord hello{Uuid::random(), "Hello", 1, 1.5, 1, false};
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* notice;
    };
    const Case cases[] = {
        {"no transcript", [] {}, "There is no transcript yet. Generate one in the Captions tab."},
        {"no speech heard", [&] { setWords(doc, {}); }, "No speech was found in the microphone track."},
        {"every word cut",
         [&] {
             TranscriptWord cut = hello;
             cut.isDeleted = true;
             setWords(doc, {cut});
         },
         "None of the transcript's words are left in the video."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        exportTranscript(doc);
        EXPECT_EQ(doc.notice(), c.notice);
        EXPECT_TRUE(rig.dialogs->proposedNames.empty());
        EXPECT_FALSE(fs::exists(file));
    }
    setWords(doc, {hello});
    exportTranscript(doc);
    EXPECT_EQ(rig.dialogs->proposedNames.back(), "Demo.srt");
    EXPECT_EQ(rig.dialogs->startFolders.back(), package.url.parent_path()) << "the dialog opens beside the project";
    EXPECT_EQ(readWholeFile(file).rfind("1\n00:00:01,000 --> ", 0), 0u) << readWholeFile(file);
}

// The editor's writers of a place the user chose (transcript, thumbnail, extracted tracks)
// never write into the open package and say why; a place outside it is written.
TEST(ChosenFiles, APlaceInsideTheOpenPackageIsRefusedWithAMessage) {
    EditorTempFolder folder;
    DocumentRig rig;
    const auto package = writePackage(folder.path(), {});
    auto& doc = rig.open(package);
    setWords(doc, {TranscriptWord{Uuid::random(), "Hello", 1, 1.5, 1, false}});
    doc.keep();
    const std::string project = readWholeFile(package.projectURL());
    const std::string screen = readWholeFile(package.recordingURL() / "screen.mov");
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"transcript over project.json", [&] {
             rig.dialogs->saveAnswer = package.projectURL();
             exportTranscript(doc);
         }},
        {"transcript over the screen movie", [&] {
             rig.dialogs->saveAnswer = package.recordingURL() / "screen.mov";
             exportTranscript(doc);
         }},
        {"tracks into the recording folder", [&] {
             rig.dialogs->folderAnswer = package.recordingURL();
             extractTracks(doc);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t errors = rig.dialogs->errors.size();
        c.run();
        ASSERT_EQ(rig.dialogs->errors.size(), errors + 1);
        EXPECT_NE(rig.dialogs->errors.back().find("inside the project package"), std::string::npos)
            << rig.dialogs->errors.back();
    }
    EXPECT_EQ(readWholeFile(package.projectURL()), project);
    EXPECT_EQ(readWholeFile(package.recordingURL() / "screen.mov"), screen);
    EXPECT_EQ(writeChosenFile(doc, folder.path() / "out.srt", "text", "Not saved. "), true);
    EXPECT_EQ(readWholeFile(folder.path() / "out.srt"), "text");
}

}  // namespace
}  // namespace qm
