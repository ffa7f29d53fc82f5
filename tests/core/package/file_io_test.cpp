#include "core/package/file_io.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "core/package/project_package.hpp"
#include "support/special_files.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

class FileReadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(::testing::TempDir()) / ("file_io_" + std::string(info->name()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    fs::path root_;
};

TEST_F(FileReadingTest, OnlyRegularFilesAreRead) {
    write(root_ / "plain.txt", "hello");
    fs::create_symlink(root_ / "plain.txt", root_ / "link.txt");
    EXPECT_EQ(readWholeFile(root_ / "plain.txt"), "hello");
    EXPECT_EQ(readWholeFile(root_ / "link.txt"), "hello");

    // A pipe would wait for a writer, a device never end, a folder cannot be read as text.
    testing::FifoWatch fifo(root_ / "pipe");
    fs::create_symlink("/dev/zero", root_ / "zero");
    fs::create_directories(root_ / "folder");
    for (const char* name : {"pipe", "zero", "folder"}) {
        SCOPED_TRACE(name);
        try {
            readWholeFile(root_ / name);
            ADD_FAILURE() << "read";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find((root_ / name).string()), std::string::npos) << e.what();
        }
        EXPECT_THROW(requireRegularFile(root_ / name), FileError);
    }
    EXPECT_FALSE(fifo.blockedAReader());
    EXPECT_NO_THROW(requireRegularFile(root_ / "link.txt"));
}

TEST_F(FileReadingTest, ReadsStopAtTheirLimit) {
    write(root_ / "ten.txt", "0123456789");
    EXPECT_EQ(readWholeFile(root_ / "ten.txt", 10), "0123456789");
    try {
        readWholeFile(root_ / "ten.txt", 9);
        ADD_FAILURE() << "read past the limit";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than 9 bytes"), std::string::npos) << e.what();
    }
    // A huge (sparse) file is refused before anything is read.
    write(root_ / "huge", "");
    fs::resize_file(root_ / "huge", defaultReadLimit + 1);
    EXPECT_THROW(readWholeFile(root_ / "huge"), FileError);
}

// Every file of a package replaced by a named pipe, a device or an oversized file: the
// loaders that must succeed fail with the usual error, the lenient ones give nothing, and
// none waits or reads without end.
TEST_F(FileReadingTest, PackageFilesThatAreNotRegularFilesAreRefused) {
    const ProjectPackage package(root_ / "Demo.qmproj");
    package.createDirectories();
    struct Case {
        fs::path file;
        std::function<void()> load;
    };
    const std::vector<Case> strict = {
        {package.projectURL(), [&] { package.loadProject(); }},
        {package.manifestURL(), [&] { package.loadManifest(); }},
    };
    const std::vector<Case> lenient = {
        {package.cursorLogURL(), [&] { EXPECT_TRUE(package.loadCursorLog().isEmpty()); }},
        {package.keyLogURL(), [&] { EXPECT_TRUE(package.loadKeyEvents().empty()); }},
        {package.elementsURL(), [&] { EXPECT_TRUE(package.loadElements().empty()); }},
        {package.flagsURL(), [&] { EXPECT_TRUE(package.loadFlags().empty()); }},
        {package.cursorCatalogURL(), [&] { EXPECT_TRUE(package.loadCursorCatalog().entries.empty()); }},
    };
    for (const auto* cases : {&strict, &lenient}) {
        for (const auto& c : *cases) {
            SCOPED_TRACE(c.file.filename().string());
            {
                testing::FifoWatch fifo(c.file);
                if (cases == &strict) {
                    EXPECT_THROW(c.load(), FileError);
                } else {
                    EXPECT_NO_THROW(c.load());
                }
                EXPECT_FALSE(fifo.blockedAReader());
            }
            fs::remove(c.file);
            fs::create_symlink("/dev/zero", c.file);
            if (cases == &strict) {
                EXPECT_THROW(c.load(), FileError);
            } else {
                EXPECT_NO_THROW(c.load());
            }
            fs::remove(c.file);
        }
    }
    // The descriptive files are small; one of hundreds of megabytes is refused at once.
    for (const auto& file : {package.projectURL(), package.manifestURL()}) {
        write(file, "");
        fs::resize_file(file, 200u << 20);
    }
    EXPECT_THROW(package.loadProject(), FileError);
    EXPECT_THROW(package.loadManifest(), FileError);
}

// Whether files can be made in a folder is asked of the file system itself, and the folder is
// made when it is missing; nothing of the question stays behind.
TEST_F(FileReadingTest, AFolderIsWritableWhenAFileCanBeMadeInIt) {
    EXPECT_EQ(writeProblemIn(root_), std::nullopt);
    EXPECT_EQ(writeProblemIn(root_ / "new" / "deeper"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(root_ / "new" / "deeper"));
    EXPECT_TRUE(fs::is_empty(root_ / "new" / "deeper")) << "the probe was left behind";
    std::ofstream(root_ / "plain").put('x');
    EXPECT_EQ(writeProblemIn(root_ / "plain" / "Projects"), "Not a directory");
    EXPECT_EQ(writeProblemIn(root_ / "plain"), "Not a directory");
}

}  // namespace
}  // namespace qm
