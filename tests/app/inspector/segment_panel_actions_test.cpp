// The background panel's image import: a copy that fails is reported and makes no edit.
#include <gtest/gtest.h>

#include <QImage>

#include "core/package/file_io.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/inspector_imports.hpp"

namespace qm {
namespace {

using namespace qm::testing;
namespace fs = std::filesystem;

TEST(BackgroundImageImport, AFailedCopyIsReportedAndChangesNothing) {
    struct Case {
        const char* what;
        bool sourceExists;
        bool derivedBlocked;  // a file stands where the derived folder belongs
    };
    for (const Case c : {Case{"a picture that is gone", false, false}, Case{"no derived folder can be made", true, true}}) {
        EditorTempFolder folder;
        DocumentRig rig;
        EditorDocument& doc = rig.open(writePackage(folder.path() / "pkg", {}));
        rig.settle();
        const fs::path picture = folder.path() / "photo.jpeg";
        if (c.sourceExists) {  // a real picture, so the copy is what fails
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::gray);
            ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "JPEG"));
        }
        if (c.derivedBlocked) {
            fs::remove_all(doc.package().derivedURL());
            writeFileAtomically(doc.package().derivedURL(), "not a folder");
        }
        const Project before = doc.project();
        EXPECT_FALSE(importBackgroundImage(doc, picture)) << c.what;
        EXPECT_EQ(doc.project(), before) << c.what;
        EXPECT_FALSE(doc.undoManager().canUndo()) << c.what;
        ASSERT_TRUE(doc.notice().has_value()) << c.what;
        EXPECT_NE(doc.notice()->find("photo.jpeg"), std::string::npos) << *doc.notice();
    }
}

}  // namespace
}  // namespace qm
