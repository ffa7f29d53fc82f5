// Observers of the document may be added while it tells the others about a change, as a view
// built in answer to a selection does.
#include <gtest/gtest.h>

#include "editor_fixture.hpp"

namespace qm {
namespace {

using namespace qm::testing;

TEST(DocumentObservers, AnObserverAddedDuringAChangeHearsItAndLaterOnes) {
    EditorTempFolder folder;
    DocumentRig rig;
    EditorDocument& doc = rig.open(writePackage(folder.path(), {}));
    rig.settle();
    int added = 0, heard = 0;
    doc.observe([&](EditorDocument::Field field) {
        if (field != EditorDocument::Field::selection || added > 0) return;
        // Enough new observers to make the list grow while it is being walked.
        for (int i = 0; i < 64; ++i, ++added)
            doc.observe([&](EditorDocument::Field f) { heard += f == EditorDocument::Field::selection; });
    });
    doc.setSelection(Selection::clip(doc.project().clips.front().id));
    EXPECT_EQ(added, 64);
    EXPECT_EQ(heard, 64);
    doc.setSelection(Selection::none());
    EXPECT_EQ(heard, 128);
}

}  // namespace
}  // namespace qm
