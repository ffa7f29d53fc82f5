// The one guard of every output a user names: which targets it refuses, and how the three
// writers leave the target when they succeed, when they fail and when someone has planted a
// link beside it.
#include "core/package/output_target.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

#include "core/package/staging_folder.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

class OutputTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(::testing::TempDir()) / ("output_target_" + std::string(info->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "P.qmproj" / "recording");
        write(package() / "project.json", "{\"project\":1}");
        write(package() / "recording" / "screen.mov", "movie bytes");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path package() const { return root_ / "P.qmproj"; }
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Everything in the folder but the package, by name.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(root_))
            if (entry.path().filename() != "P.qmproj") out.insert(entry.path().filename().string());
        return out;
    }

    fs::path root_;
};

TEST_F(OutputTargetTest, TargetsThatMustNotBeWrittenAreRefused) {
    fs::create_directories(root_ / "folder");
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0644), 0);
    fs::create_symlink(root_ / "nowhere", root_ / "dangling");
    fs::create_symlink(package(), root_ / "package-link");
    fs::create_symlink(package() / "project.json", root_ / "project-link.json");
    write(root_ / "input.png", "input");
    write(root_ / "other.png", "other");

    struct Case {
        fs::path target;
        OutputKind kind;
        const char* says;  // empty: accepted
    };
    const Case cases[] = {
        {"", OutputKind::file, "No place to write to"},
        {"", OutputKind::folder, "No place to write to"},
        {package() / "recording" / "screen.mov", OutputKind::file, "inside the project package"},
        {package() / "project.json", OutputKind::file, "inside the project package"},
        {package() / "recording" / ".." / "new.png", OutputKind::file, "inside the project package"},
        {root_ / "package-link" / "out.png", OutputKind::file, "inside the project package"},
        {root_ / "project-link.json", OutputKind::file, "inside the project package"},
        {package(), OutputKind::folder, "inside the project package"},
        {package() / "recording" / "screen", OutputKind::folder, "inside the project package"},
        {root_ / "input.png", OutputKind::file, "is the file this is made from"},
        {root_ / "folder", OutputKind::file, "not a regular file"},
        {root_ / "pipe", OutputKind::file, "not a regular file"},
        {"/dev/null", OutputKind::file, "not a regular file"},
        {root_ / "dangling", OutputKind::file, "symbolic link to nothing"},
        {root_ / "other.png", OutputKind::folder, "not a folder"},
        {root_ / "package-link", OutputKind::folder, "inside the project package"},
        {root_ / "new.png", OutputKind::file, ""},
        {root_ / "folder", OutputKind::folder, ""},
        {root_ / "new-guide", OutputKind::folder, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string() + (c.kind == OutputKind::folder ? " (folder)" : " (file)"));
        std::string error;
        try {
            checkOutputTarget(c.target, {package(), root_ / "input.png"}, c.kind);
        } catch (const OutputRefused& e) {
            error = e.what();
        }
        if (*c.says == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

// The writers never write through a link planted beside the target (at the fixed names an
// older writer used, or at the target itself) and only ever write inside a folder they made
// themselves; a failed write leaves the earlier file or folder as it was.
TEST_F(OutputTargetTest, WritersUseOnlyTheirOwnPrivateTemporariesAndKeepTheEarlierOutputOnFailure) {
    write(root_ / "victim.txt", "precious");
    for (const char* name : {".out.pdf.partial", ".out.pdf.tmp", ".out.pdf.00000000.tmp", ".guide.partial"})
        fs::create_symlink(root_ / "victim.txt", root_ / name);
    const auto planted = names();

    struct Case {
        const char* name;
        std::function<void(const fs::path& target, bool fail)> write;
        bool folder;
    };
    const auto failure = [](bool fail) {
        if (fail) throw std::runtime_error("failed halfway");
    };
    const Case cases[] = {
        {"writeOutputFile", [&](const fs::path& target, bool fail) {
             failure(fail);
             writeOutputFile(target, "new");
         }, false},
        {"writeOutputThrough", [&](const fs::path& target, bool fail) {
             writeOutputThrough(target, [&](const fs::path& file) {
                 struct stat st {};
                 ASSERT_EQ(::lstat(file.parent_path().c_str(), &st), 0);
                 EXPECT_TRUE(S_ISDIR(st.st_mode));
                 EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder only this writer can write into";
                 EXPECT_EQ(file.parent_path().parent_path(), target.parent_path());
                 EXPECT_LE(file.parent_path().filename().string().size(), 255u);
                 write(file, "half");
                 failure(fail);
                 write(file, "new");
             });
         }, false},
        {"writeOutputFolder", [&](const fs::path& target, bool fail) {
             writeOutputFolder(target, [&](const fs::path& folder) {
                 EXPECT_TRUE(fs::is_empty(folder));
                 EXPECT_FALSE(fs::is_symlink(folder));
                 write(folder / "guide.md", "half");
                 failure(fail);
                 write(folder / "guide.md", "new");
             });
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& base : {std::string("out.pdf"), std::string(251, 'G') + ".pdf", std::string("guide")}) {
            const fs::path target = root_ / base;
            const fs::path content = c.folder ? target / "guide.md" : target;
            // The first write makes it, the second replaces it, the third fails and keeps it.
            c.write(target, false);
            EXPECT_EQ(read(content), "new");
            write(content, "earlier");
            EXPECT_THROW(c.write(target, true), std::runtime_error);
            EXPECT_EQ(read(content), "earlier");
            c.write(target, false);
            EXPECT_EQ(read(content), "new");
            if (c.folder) {
                struct stat st {};
                ASSERT_EQ(::stat(target.c_str(), &st), 0);
                EXPECT_NE(st.st_mode & 0055, 0u) << "the finished folder has the usual permissions";
            }
            fs::remove_all(target);
        }
        EXPECT_EQ(read(root_ / "victim.txt"), "precious");
        EXPECT_EQ(names(), planted) << "nothing is left beside the targets";
    }

    // A link at the target itself is replaced, never written through.
    fs::create_symlink(root_ / "victim.txt", root_ / "linked.pdf");
    writeOutputFile(root_ / "linked.pdf", "new");
    EXPECT_FALSE(fs::is_symlink(root_ / "linked.pdf"));
    fs::create_symlink(root_ / "victim.txt", root_ / "linked2.pdf");
    writeOutputThrough(root_ / "linked2.pdf", [&](const fs::path& file) { write(file, "new"); });
    EXPECT_FALSE(fs::is_symlink(root_ / "linked2.pdf"));
    EXPECT_EQ(read(root_ / "victim.txt"), "precious");
}

// Whatever killed a writer (SIGKILL, a crash, a power cut), its temporary beside the target
// has no lock any more: the next write of that target removes it, and leaves alone the
// temporaries that a writer still at work holds, whether they are files or folders.
TEST_F(OutputTargetTest, TemporariesOfKilledWritersGoAtTheNextWriteAndLiveOnesStay) {
    struct Writer {
        const char* name;
        std::function<void(const fs::path& target)> write;
    };
    const Writer writers[] = {
        {"writeFileAtomically", [](const fs::path& target) { writeFileAtomically(target, "new"); }},
        {"writeOutputFile", [](const fs::path& target) { writeOutputFile(target, "new"); }},
        {"writeOutputThrough",
         [](const fs::path& target) { writeOutputThrough(target, [](const fs::path& file) { write(file, "new"); }); }},
        {"writeOutputFolder",
         [](const fs::path& target) { writeOutputFolder(target, [](const fs::path& folder) { write(folder / "a", "new"); }); }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const fs::path target = root_ / "out.png";
        // Left by writers that were killed: a full-size file and a folder, neither locked.
        const fs::path leftFile = root_ / ".out.png.0a1b2c3d.tmp";
        const fs::path leftFolder = root_ / ".out.png.4e5f6a7b.tmp";
        write(leftFile, std::string(1 << 16, 'x'));
        fs::create_directories(leftFolder);
        write(leftFolder / "output", "half");
        // Held by writers still at work.
        StagingFile liveFile(target);
        StagingFolder liveFolder(target);
        // Someone else's files of similar names are no temporaries of this target.
        write(root_ / ".out.png.notatemp.tmp", "other");
        write(root_ / ".other.png.0a1b2c3d.tmp", "other");

        writer.write(target);
        EXPECT_FALSE(fs::exists(leftFile));
        EXPECT_FALSE(fs::exists(leftFolder));
        EXPECT_TRUE(fs::exists(liveFile.path()));
        EXPECT_TRUE(fs::exists(liveFolder.path()));
        EXPECT_TRUE(fs::exists(root_ / ".out.png.notatemp.tmp"));
        EXPECT_TRUE(fs::exists(root_ / ".other.png.0a1b2c3d.tmp"));
        fs::remove_all(target);
        fs::remove(root_ / ".other.png.0a1b2c3d.tmp");
        fs::remove(root_ / ".out.png.notatemp.tmp");
    }
    EXPECT_TRUE(names().empty()) << *names().begin();
}

// A folder of the program's own (a package, the settings, the presets) is swept whole when it
// is opened: every temporary nobody holds, whatever its target.
TEST_F(OutputTargetTest, OpeningAFolderOfTheProgramRemovesEveryAbandonedTemporaryInIt) {
    const fs::path folder = package();
    write(folder / ".project.json.0a1b2c3d.tmp", "half");
    write(folder / ".thumbnail.jpg.89abcdef.tmp", "half");
    fs::create_directories(folder / ".guide.1234abcd.tmp");
    StagingFile live(folder / "flags.json");
    EXPECT_EQ(StagingFolder::removeAbandonedIn(folder), 3);
    EXPECT_TRUE(fs::exists(live.path()));
    EXPECT_TRUE(fs::exists(folder / "project.json"));
    EXPECT_TRUE(fs::exists(folder / "recording" / "screen.mov"));
}

// A writer that is ending (a signal) puts nothing in place after its temporaries went, and a
// result already in place is known as such.
TEST_F(OutputTargetTest, NothingIsMovedIntoPlaceOnceTheProgramEnds) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StagingFolder::watchResult(root_ / "first.png");
        writeOutputFile(root_ / "first.png", "first");
        StagingFile pending(root_ / "second.png");
        const bool firstInPlace = StagingFolder::removeEveryLiveFolder();
        bool refused = false;
        try {
            writeOutputFile(root_ / "third.png", "third");
        } catch (const FileError&) {
            refused = true;
        }
        ::_exit(firstInPlace && refused && !fs::exists(pending.path()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read(root_ / "first.png"), "first");
    EXPECT_FALSE(fs::exists(root_ / "third.png"));
    EXPECT_EQ(names(), (std::set<std::string>{"first.png"}));
}

}  // namespace
}  // namespace qm
