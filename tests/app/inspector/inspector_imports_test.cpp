// Pictures and music copied into the package by the inspector: names, atomic copies, a
// failed copy that changes nothing, and the logo chosen again from inside the package.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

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

// The bytes of a small picture in the given format ("PNG", "JPEG").
std::string pictureBytes(const char* format) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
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
    const std::string png = pictureBytes("PNG");
    const fs::path picture = writeFile(folder.path() / "Photo.png", png);
    const fs::path song = writeFile(folder.path() / "song.mp3", "mp3 bytes");

    ASSERT_TRUE(importBackgroundImage(doc, picture));
    // The project stores the copy's name inside the package, not where the package lies.
    const std::string stored = *doc.project().look.background.imagePath;
    EXPECT_TRUE(std::regex_match(stored, std::regex("derived/background-[0-9A-F]{8}\\.png"))) << stored;
    EXPECT_EQ(readFile(doc.package().url / stored), png);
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

TEST(InspectorImports, AFileThatIsNoPictureIsRefusedWithANoticeAndChangesNothing) {
    const std::string png = pictureBytes("PNG");
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
    };
    const Case files[] = {
        {"text named as a picture", "notes.png", "not a picture\n"},
        {"an empty file", "empty.jpg", ""},
        {"a picture cut off after its signature", "cut.png", png.substr(0, 8)},
    };
    for (const auto& [kind, import] : {std::pair{"background", &importBackgroundImage}, std::pair{"logo", &importLogo}}) {
        for (const Case& c : files) {
            EditorTempFolder folder;
            DocumentRig rig;
            EditorDocument& doc = rig.open(writePackage(folder.path() / "pkg", {}));
            rig.settle();
            const Project before = doc.project();
            const fs::path derivedBefore = doc.package().derivedURL();
            const auto copiesBefore = std::distance(fs::directory_iterator(derivedBefore), fs::directory_iterator());
            EXPECT_FALSE(import(doc, writeFile(folder.path() / c.name, c.bytes))) << kind << ": " << c.what;
            EXPECT_EQ(doc.project(), before) << kind << ": " << c.what;
            EXPECT_FALSE(doc.undoManager().canUndo()) << kind << ": " << c.what;
            ASSERT_TRUE(doc.notice().has_value()) << kind << ": " << c.what;
            EXPECT_NE(doc.notice()->find(c.name), std::string::npos) << *doc.notice();
            EXPECT_EQ(std::distance(fs::directory_iterator(derivedBefore), fs::directory_iterator()), copiesBefore)
                << kind << ": " << c.what << ": nothing copied into the package";
            EXPECT_FALSE(fs::exists(doc.package().url / logoFileName(c.name))) << kind << ": " << c.what;
        }
    }
}

TEST(InspectorImports, ChoosingThePackagesOwnLogoKeepsIt) {
    EditorTempFolder folder;
    DocumentRig rig;
    EditorDocument& doc = rig.open(writePackage(folder.path() / "pkg", {}));
    rig.settle();
    const std::string jpeg = pictureBytes("JPEG");
    ASSERT_TRUE(importLogo(doc, writeFile(folder.path() / "A.JPG", jpeg)));
    const fs::path logo = doc.package().url / "brand-logo.jpg";
    EXPECT_EQ(*doc.project().brand.watermarkPath, "brand-logo.jpg");
    EXPECT_EQ(doc.undoManager().undoActionName(), "Watermark Image");

    ASSERT_TRUE(importLogo(doc, logo));
    EXPECT_EQ(readFile(logo), jpeg);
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
