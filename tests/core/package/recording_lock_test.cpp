#include "core/package/recording_lock.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/package/file_io.hpp"

namespace qm {
namespace {

class RecordingLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(::testing::TempDir()) / ("lock_" + std::string(info->name()) + ".qmproj");
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        package_ = ProjectPackage(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path lockFile() const { return dir_ / ".recording.lock"; }

    std::filesystem::path dir_;
    ProjectPackage package_;
};

TEST_F(RecordingLockTest, HeldWhileATakeRunsAndGoneAfterRelease) {
    EXPECT_FALSE(RecordingLock::isHeld(package_));
    auto lock = RecordingLock::make(package_);
    ASSERT_TRUE(lock);
    EXPECT_GE(lock->fd(), 0);
    EXPECT_EQ(readWholeFile(lockFile()), std::to_string(::getpid()) + "\n");
    EXPECT_TRUE(RecordingLock::isHeld(package_));

    // A second take of the same package is refused and disturbs nothing.
    EXPECT_FALSE(RecordingLock::make(package_));
    EXPECT_TRUE(std::filesystem::exists(lockFile()));
    EXPECT_TRUE(RecordingLock::isHeld(package_));

    lock->release();
    EXPECT_EQ(lock->fd(), -1);
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
    EXPECT_FALSE(RecordingLock::isHeld(package_));
    lock->release();  // a second release does nothing
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
}

TEST_F(RecordingLockTest, DroppingTheHolderReleases) {
    {
        auto lock = RecordingLock::make(package_);
        ASSERT_TRUE(lock);
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
    EXPECT_FALSE(RecordingLock::isHeld(package_));
}

TEST_F(RecordingLockTest, AnotherProcessHoldingTheLockIsSeenAndItsDeathFreesThePackage) {
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = RecordingLock::make(package_);
        const char ok = lock ? '1' : '0';
        (void)!::write(toParent[1], &ok, 1);
        char go;
        (void)!::read(toChild[0], &go, 1);
        ::_exit(0);  // ends without releasing: the system drops the lock, the file stays
    }
    char ok = 0;
    ASSERT_EQ(::read(toParent[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    EXPECT_TRUE(RecordingLock::isHeld(package_));
    EXPECT_FALSE(RecordingLock::make(package_));
    EXPECT_EQ(readWholeFile(lockFile()), std::to_string(child) + "\n");

    (void)!::write(toChild[1], "x", 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);

    EXPECT_TRUE(std::filesystem::exists(lockFile()));
    EXPECT_FALSE(RecordingLock::isHeld(package_));
    auto lock = RecordingLock::make(package_);
    ASSERT_TRUE(lock);
    EXPECT_EQ(readWholeFile(lockFile()), std::to_string(::getpid()) + "\n");
}

TEST_F(RecordingLockTest, MissingFolderGivesNoLockAndCreatesNothing) {
    const ProjectPackage missing(dir_ / "nope.qmproj");
    EXPECT_FALSE(RecordingLock::make(missing));
    EXPECT_FALSE(std::filesystem::exists(missing.url));
    EXPECT_FALSE(RecordingLock::isHeld(missing));
}

TEST_F(RecordingLockTest, StaleLongerIdentifierIsReplacedWhole) {
    std::ofstream(lockFile()) << "99999999999\nleftover";
    auto lock = RecordingLock::make(package_);
    ASSERT_TRUE(lock);
    EXPECT_EQ(readWholeFile(lockFile()), std::to_string(::getpid()) + "\n");
}

TEST_F(RecordingLockTest, ALinkInPlaceOfTheLockFileIsNotFollowed) {
    const auto victim = dir_ / "victim.txt";
    std::ofstream(victim) << "precious";
    std::filesystem::create_symlink(victim, lockFile());
    EXPECT_FALSE(RecordingLock::make(package_));
    EXPECT_EQ(readWholeFile(victim), "precious");
}

TEST_F(RecordingLockTest, AnUnreadableLockFileCountsAsHeld) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    std::ofstream(lockFile()) << "1\n";
    std::filesystem::permissions(lockFile(), std::filesystem::perms::none);
    EXPECT_TRUE(RecordingLock::isHeld(package_));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(RecordingLockAnswer, OnlyCertaintySaysFree) {
    const struct {
        LockTestStep step;
        int error;
        bool held;
    } cases[] = {
        {LockTestStep::open, ENOENT, false}, {LockTestStep::open, ENOTDIR, false},
        {LockTestStep::open, EACCES, true},  {LockTestStep::open, EIO, true},
        {LockTestStep::lock, EWOULDBLOCK, true}, {LockTestStep::lock, ENOLCK, true},
        {LockTestStep::lock, EINVAL, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::heldAfterFailedTest(c.step, c.error), c.held) << static_cast<int>(c.step) << " " << c.error;
}

}  // namespace
}  // namespace qm
