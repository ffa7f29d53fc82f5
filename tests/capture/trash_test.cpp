#include "platform/desktop/trash.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scratch_folder.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// A take's package: a folder with a file in it.
fs::path makePackage(const fs::path& folder) {
    const fs::path package = folder / "Recording 1.qmproj";
    fs::create_directories(package / "recording");
    std::ofstream(package / "recording" / "manifest.json") << R"({"state": "recording"})";
    return package;
}

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* data = std::getenv("XDG_DATA_HOME");
        saved_ = data ? std::optional<std::string>(data) : std::nullopt;
        setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
    }
    void TearDown() override {
        if (saved_) setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }
    testing::ScratchFolder home_;
    std::optional<std::string> saved_;
};

TEST_F(TrashTest, AnItemOnTheHomeVolumeGoesToTheHomeTrashWithItsRecord) {
    const fs::path package = makePackage(home_.path() / "Projects");
    ASSERT_TRUE(moveToTrash(package));
    EXPECT_FALSE(fs::exists(package));
    const fs::path trash = home_.path() / "data" / "Trash";
    EXPECT_TRUE(fs::exists(trash / "files" / "Recording 1.qmproj" / "recording" / "manifest.json"));
    const std::string info = read(trash / "info" / "Recording 1.qmproj.trashinfo");
    EXPECT_NE(info.find("Path=" + (home_.path() / "Projects").string() + "/Recording%201.qmproj\n"), std::string::npos)
        << info;
    // A second item of the same name gets a name of its own.
    ASSERT_TRUE(moveToTrash(makePackage(home_.path() / "Projects")));
    EXPECT_TRUE(fs::exists(trash / "files" / "Recording 1.qmproj.2"));
}

// A projects folder on another file system: the package goes to that volume's own trash, as
// a rename into the home trash cannot cross file systems.
TEST_F(TrashTest, AnItemOnAnotherVolumeGoesToThatVolumesTrash) {
    const fs::path shm = "/dev/shm";
    struct stat homeStat {}, shmStat {};
    if (::stat(home_.path().c_str(), &homeStat) != 0 || ::stat(shm.c_str(), &shmStat) != 0 ||
        homeStat.st_dev == shmStat.st_dev || ::access(shm.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no writable file system apart from the temporary folder's";
    const fs::path folder = shm / ("qm-trash-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path package = makePackage(folder);
    ASSERT_TRUE(moveToTrash(package));
    EXPECT_FALSE(fs::exists(package));
    const fs::path trash = shm / (".Trash-" + std::to_string(::getuid()));
    struct stat trashStat {};
    ASSERT_EQ(::stat(trash.c_str(), &trashStat), 0);
    EXPECT_EQ(trashStat.st_mode & 0777, 0700u);
    // The name may be taken by an earlier item in that shared trash; the record says which.
    bool found = false;
    for (const auto& entry : fs::directory_iterator(trash / "info")) {
        const std::string info = read(entry.path());
        if (info.find("Path=" + folder.string() + "/Recording%201.qmproj\n") == std::string::npos) continue;
        found = true;
        const fs::path file = trash / "files" / entry.path().stem();
        EXPECT_TRUE(fs::exists(file / "recording" / "manifest.json"));
        fs::remove_all(file);
        fs::remove(entry.path());
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(fs::exists(home_.path() / "data" / "Trash" / "files" / "Recording 1.qmproj"));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace qm
