// Opening packages in editor windows, with stand-in editors.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "app/editor/project_opener.hpp"
#include "editor/editor_fixture.hpp"

namespace qm {
namespace {

struct StandInEditor : OpenEditor {
    std::filesystem::path path;
    std::vector<std::string> notices;
    int presented = 0;
    bool behind = false;
    bool active = false;
    std::filesystem::path packagePath() const override { return path; }
    void present(bool b) override {
        ++presented;
        behind = b;
    }
    void setNotice(const std::string& text) override { notices.push_back(text); }
    bool isActiveWindow() const override { return active; }
};

struct OpenerFixture : ::testing::Test {
    testing::EditorTempFolder folder;
    std::vector<std::string> alerts;
    int made = 0;
    ProjectOpener opener{[this](const std::filesystem::path& p, ProjectOpener&) -> std::unique_ptr<OpenEditor> {
                             if (p.filename() == "Broken.qmproj") throw std::runtime_error("The manifest is damaged.");
                             ++made;
                             auto editor = std::make_unique<StandInEditor>();
                             editor->path = p;
                             return editor;
                         },
                         [this](const std::string& title, const std::string& text) { alerts.push_back(title + ": " + text); }};
    std::filesystem::path package(const std::string& name) {
        const auto p = folder.path() / name;
        std::filesystem::create_directories(p);
        return p;
    }
};

TEST_F(OpenerFixture, OnePackageGetsOneWindowHoweverItsPathIsSpelled) {
    const auto p = package("p.qmproj");
    std::filesystem::create_directories(folder.path() / "x");
    auto* first = opener.openProject(p);
    ASSERT_NE(first, nullptr);
    for (const auto& spelling : {folder.path() / "." / "p.qmproj", folder.path() / "x" / ".." / "p.qmproj",
                                 std::filesystem::path(p.string() + "/")}) {
        EXPECT_EQ(opener.openProject(spelling), first) << spelling;
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(opener.editors().size(), 1u);
    EXPECT_EQ(static_cast<StandInEditor*>(first)->presented, 4) << "brought to the front each time";
}

TEST_F(OpenerFixture, TheNoticeGoesToTheWindowOfThePackage) {
    auto* a = opener.openProject(package("a.qmproj"));
    auto* b = opener.openProject(package("b.qmproj"));
    ASSERT_TRUE(a && b);
    // Reopening the first package while the second was opened last.
    EXPECT_EQ(opener.openProject(folder.path() / "a.qmproj", std::string("The new take is in.")), a);
    EXPECT_EQ(static_cast<StandInEditor*>(a)->notices, std::vector<std::string>{"The new take is in."});
    EXPECT_TRUE(static_cast<StandInEditor*>(b)->notices.empty());
}

TEST_F(OpenerFixture, AFailedOpeningIsShownAndAddsNothing) {
    EXPECT_EQ(opener.openProject(package("Broken.qmproj")), nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "This project couldn't be opened: The manifest is damaged.");
    EXPECT_TRUE(opener.editors().empty());
    EXPECT_EQ(opener.activeEditor(), nullptr);
}

TEST_F(OpenerFixture, TheActiveEditorIsTheFocusedOneElseTheLastOpened) {
    auto* a = static_cast<StandInEditor*>(opener.openProject(package("a.qmproj")));
    auto* b = static_cast<StandInEditor*>(opener.openProject(package("b.qmproj")));
    EXPECT_EQ(opener.activeEditor(), b);
    a->active = true;
    EXPECT_EQ(opener.activeEditor(), a);
    opener.editorClosed(a);
    EXPECT_EQ(opener.activeEditor(), b);
    EXPECT_EQ(opener.editors().size(), 1u);
    // Closed editors can be opened again.
    EXPECT_NE(opener.openProject(folder.path() / "a.qmproj"), nullptr);
    EXPECT_EQ(made, 3);
}

TEST(ProjectOpenerBehind, BackgroundRunsOpenBehind) {
    testing::EditorTempFolder folder;
    std::filesystem::create_directories(folder.path() / "p.qmproj");
    ProjectOpener opener(
        [](const std::filesystem::path& p, ProjectOpener&) -> std::unique_ptr<OpenEditor> {
            auto e = std::make_unique<StandInEditor>();
            e->path = p;
            return e;
        },
        {}, {}, true);
    auto* e = static_cast<StandInEditor*>(opener.openProject(folder.path() / "p.qmproj"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->behind);
}

}  // namespace
}  // namespace qm
