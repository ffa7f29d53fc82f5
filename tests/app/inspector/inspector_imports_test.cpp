// Pictures and music copied into the package by the inspector: names, atomic copies, a
// failed copy that changes nothing, and the logo chosen again from inside the package.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "editor/editor_fixture.hpp"
#include "editor/inspector_imports.hpp"

using namespace qm;
using namespace qm::testing;
namespace fs = std::filesystem;

namespace {

fs::path writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(InspectorImports, CopiesAreNamedInsideThePackage) {
    EXPECT_TRUE(std::regex_match(packageCopyName("background-", "/x/Photo.png"),
                                 std::regex("background-[0-9A-F]{8}\\.png")));
    EXPECT_TRUE(std::regex_match(packageCopyName("music-", "/x/song.M4A"), std::regex("music-[0-9A-F]{8}\\.M4A")));
    EXPECT_EQ(logoFileName("/x/A.JPG"), "brand-logo.jpg");
    EXPECT_EQ(logoFileName("/x/logo"), "brand-logo.");
}

TEST(InspectorImports, ImportsCopyThenMakeOneStepAndFailuresChangeNothing) {
    EditorTempFolder folder;
    DocumentRig rig;
    EditorDocument& doc = rig.open(writePackage(folder.path() / "pkg", {}));
    rig.settle();
    const fs::path picture = writeFile(folder.path() / "Photo.png", "png bytes");
    const fs::path song = writeFile(folder.path() / "song.mp3", "mp3 bytes");

    ASSERT_TRUE(importBackgroundImage(doc, picture));
    // The project stores the copy's name inside the package, not where the package lies.
    const std::string stored = *doc.project().look.background.imagePath;
    EXPECT_TRUE(std::regex_match(stored, std::regex("derived/background-[0-9A-F]{8}\\.png"))) << stored;
    EXPECT_EQ(readFile(doc.package().url / stored), "png bytes");
    EXPECT_EQ(doc.project().look.background.kind, BackgroundKind::image);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Background Image");
    // The look remembered for new recordings, which live in other packages, names the full path.
    ASSERT_TRUE(doc.save());
    ASSERT_TRUE(rig.settings->lastLook);
    EXPECT_EQ(rig.settings->lastLook->background.imagePath, (doc.package().url / stored).string());

    ASSERT_TRUE(importMusic(doc, song));
    EXPECT_TRUE(std::regex_match(*doc.project().audio.musicPath, std::regex("derived/music-[0-9A-F]{8}\\.mp3")));
    EXPECT_EQ(readFile(doc.package().url / *doc.project().audio.musicPath), "mp3 bytes");
    chooseMusic(doc, "calm");
    EXPECT_EQ(doc.project().audio.musicBuiltinID, "calm");
    EXPECT_FALSE(doc.project().audio.musicPath);

    // A file that is gone: a notice, no edit, and no temporary file left behind.
    const auto steps = doc.undoManager().undoCount();
    EXPECT_FALSE(importMusic(doc, folder.path() / "missing.mp3"));
    EXPECT_EQ(doc.undoManager().undoCount(), steps);
    EXPECT_TRUE(doc.notice().has_value());
    for (const auto& entry : fs::directory_iterator(doc.package().derivedURL()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(InspectorImports, ChoosingThePackagesOwnLogoKeepsIt) {
    EditorTempFolder folder;
    DocumentRig rig;
    EditorDocument& doc = rig.open(writePackage(folder.path() / "pkg", {}));
    rig.settle();
    ASSERT_TRUE(importLogo(doc, writeFile(folder.path() / "A.JPG", "logo")));
    const fs::path logo = doc.package().url / "brand-logo.jpg";
    EXPECT_EQ(*doc.project().brand.watermarkPath, "brand-logo.jpg");
    EXPECT_EQ(doc.undoManager().undoActionName(), "Watermark Image");

    ASSERT_TRUE(importLogo(doc, logo));
    EXPECT_EQ(readFile(logo), "logo");
    // The copy in the package stays when the picked original goes away.
    fs::remove(folder.path() / "A.JPG");
    EXPECT_TRUE(fs::exists(doc.package().url / *doc.project().brand.watermarkPath));
}

TEST(InspectorImports, AKitsLogoIsCopiedIntoThePackageBeforeItIsApplied) {
    EditorTempFolder folder;
    DocumentRig rig;
    EditorDocument& doc = rig.open(writePackage(folder.path() / "pkg", {}));
    rig.settle();
    BrandSettings kit;
    kit.watermarkEnabled = true;
    kit.watermarkPath = writeFile(folder.path() / "kit-LOGO.PNG", "kit logo").string();
    ASSERT_TRUE(applyBrandKitToPackage(doc, "Studio", kit));
    EXPECT_EQ(doc.project().brand.watermarkPath, "brand-logo.png");
    EXPECT_EQ(readFile(doc.package().url / "brand-logo.png"), "kit logo");
    // Deleting the kit (and its logo) later leaves the project's logo in place.
    fs::remove(folder.path() / "kit-LOGO.PNG");
    EXPECT_TRUE(fs::exists(doc.package().url / "brand-logo.png"));

    // A kit whose logo is gone applies nothing and says why.
    const auto steps = doc.undoManager().undoCount();
    kit.color = RGBA{1, 0, 0, 1};
    EXPECT_FALSE(applyBrandKitToPackage(doc, "Broken", kit));
    EXPECT_EQ(doc.undoManager().undoCount(), steps);
    EXPECT_TRUE(doc.notice().has_value());
}
