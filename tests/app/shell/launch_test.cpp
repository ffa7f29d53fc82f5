#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/shell/launch.hpp"
#include "app/shell/launch_modes.hpp"
#include "app/shell/launch_switches.hpp"
#include "app/shell/single_instance.hpp"
#include "core/package/file_io.hpp"
#include "shell_fakes.hpp"

namespace qm {
namespace {

using Args = std::vector<std::string>;

// The reading of each mode, and the command lines that name none because they cannot be used
// (the program then answers with one error line; see command_line_test.cpp).
TEST(LaunchModesTest, ACommandLineNamesAtMostOneModeWithItsValues) {
    struct Case {
        Args arguments;
        std::optional<LaunchMode> mode;
    };
    const std::vector<Case> cases = {
        {{"q", "--auto-record", "3"}, AutoRecordRequest{3, "display"}},
        {{"q", "--target", "area", "--auto-record", "2.5"}, AutoRecordRequest{2.5, "area"}},
        {{"q", "--auto-record=0.25"}, AutoRecordRequest{0.25, "display"}},
        {{"q", "--export", "a.qmproj", "b.mp4"}, ExportModeRequest{"a.qmproj", "b.mp4"}},
        {{"q", "b.mp4", "--export", "a.qmproj"}, ExportModeRequest{"a.qmproj", "b.mp4"}},
        {{"q", "--export=--a.qmproj", "--", "--b.mp4"}, ExportModeRequest{"--a.qmproj", "--b.mp4"}},
        {{"q", "--ai-zooms", "p.qmproj"}, AIZoomsModeRequest{"p.qmproj"}},
        {{"q", "--ai-chapters", "p.qmproj/"}, AIChaptersModeRequest{"p.qmproj/"}},
        {{"q", "--check-ai"}, AICheckModeRequest{}},
        {{"q", "--render-ui", "out"}, RenderUIModeRequest{"out"}},
        {{"q", "--check-mic", "--with-camera", "640", "--no-mic"}, MicCheckModeRequest{}},
        {{"q", "--check-device", "--mic", "none"}, DeviceCheckModeRequest{}},
        {{"q", "--check-camera", "--formats"}, CameraCheckModeRequest{}},
        {{"q", "--check-own-capture", "f", "--tab", "audio"}, OwnCaptureCheckModeRequest{"f"}},
        {{"q", "--show-picker"}, ShowPickerModeRequest{}},
        {{"q", "--demo", "--sheet", "export"}, DemoModeRequest{}},
        {{"q", "--open", "p.qmproj", "q.qmproj"}, OpenModeRequest{"p.qmproj"}},
        {{"q", "--projects"}, ProjectsModeRequest{}},
        {{"q", "p.qmproj"}, std::nullopt},
        // Unusable: no mode at all.
        {{"q", "--auto-record", "soon"}, std::nullopt},
        {{"q", "--auto-record", " 3"}, std::nullopt},
        {{"q", "--auto-record", "-0.5"}, std::nullopt},
        {{"q", "--auto-record", "3", "--target", "window"}, std::nullopt},
        {{"q", "--auto-record", "1", "--target"}, std::nullopt},
        {{"q", "--export", "a.qmproj"}, std::nullopt},
        {{"q", "--export", "a.qmproj", "b.mp4", "c.mp4"}, std::nullopt},
        {{"q", "--export", "x", "y"}, std::nullopt},
        {{"q", "--check-ai", "--export", "a.qmproj", "b.mp4"}, std::nullopt},
        {{"q", "--ai-chapters", "--ai-zooms"}, std::nullopt},
        {{"q", "--open"}, std::nullopt},
        {{"q", "--show-picker=1"}, std::nullopt},
        {{"q", "--formats"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.arguments) line += a + " ";
        EXPECT_EQ(launchModeFor(c.arguments), c.mode) << line;
    }
    EXPECT_EQ(launchModeOption(OwnCaptureCheckModeRequest{}), "--check-own-capture");
    EXPECT_EQ(launchModeOption(ProjectsModeRequest{}), "--projects");
}

TEST(LaunchModesTest, AutoRecordRecordsOnlyAFiniteCountOfSecondsAboveZero) {
    for (double ok : {0.001, 2.0, 1e9}) EXPECT_TRUE(AppCoordinator::isUsableWait(ok)) << ok;
    for (double refused : {0.0, -0.5, -1.0, std::nan(""), double(INFINITY), 1e11})
        EXPECT_FALSE(AppCoordinator::isUsableWait(refused)) << refused;
}

TEST(LaunchModesTest, TheProjectsToOpenAreTheOpenPathAndEveryPackageArgument) {
    const Args args{"/usr/bin/quillmere", "--open", "a.qmproj", "b.qmproj/", "a.qmproj", "--tab", "audio"};
    EXPECT_EQ(projectPathsToOpen(args, launchModeFor(args)), (std::vector<std::string>{"a.qmproj", "b.qmproj/"}));
    const Args plain{"quillmere", "c.qmproj", "--seek", "2"};
    EXPECT_EQ(projectPathsToOpen(plain, launchModeFor(plain)), (std::vector<std::string>{"c.qmproj"}));
}

TEST(SampleProjectLocationTest, TheSampleLivesInTheUsersPrivateCacheFolder) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-cache-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path cache = pattern;
    const char* old = std::getenv("XDG_CACHE_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    EXPECT_EQ(sampleProjectLocation(), cache / "quillmere" / "Sample Project.qmproj");
    struct stat info {};
    ASSERT_EQ(::stat((cache / "quillmere").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A link planted where the folder belongs is refused, not followed.
    std::filesystem::remove(cache / "quillmere");
    std::filesystem::create_directory_symlink(std::filesystem::temp_directory_path(), cache / "quillmere");
    EXPECT_THROW(sampleProjectLocation(), FileError);
    if (old) ::setenv("XDG_CACHE_HOME", saved.c_str(), 1); else ::unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(cache);
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-instance-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        socket = QString::fromStdString((folder / "quillmere.socket").string());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Runs the event loop until `done`, or half a minute on a machine too busy to get there.
    static void pumpUntil(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::filesystem::path folder;
    QString socket;
};

TEST_F(SingleInstanceTest, ASecondLaunchHandsItsProjectsToTheFirstAsAbsolutePaths) {
    SingleInstance first(socket);
    ASSERT_TRUE(first.claim());
    std::vector<QStringList> received;
    first.onHandOver = [&](const SingleInstance::HandOver& handed) { received.push_back(handed.paths); };

    SingleInstance second(socket);
    EXPECT_FALSE(second.claim());
    ASSERT_TRUE(SingleInstance::handOver(socket, {"talk.qmproj", "/p/other.qmproj"}));
    pumpUntil([&] { return !received.empty(); });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (QStringList{QDir::current().absoluteFilePath("talk.qmproj"), "/p/other.qmproj"}));

    // A launch with nothing to open is heard too (the first instance comes forward).
    ASSERT_TRUE(SingleInstance::handOver(socket, {}));
    pumpUntil([&] { return received.size() == 2; });
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].isEmpty());
}

// "--open P --sheet guide" given to a second launch shows the sheet in the running one:
// the view switches travel with the paths, in order; switches that change a project and
// values that would break the message stay behind.
TEST_F(SingleInstanceTest, TheViewSwitchesOfASecondLaunchTravelWithItsProjects) {
    SingleInstance first(socket);
    ASSERT_TRUE(first.claim());
    std::vector<SingleInstance::HandOver> received;
    first.onHandOver = [&](const SingleInstance::HandOver& handed) { received.push_back(handed); };
    const struct {
        std::vector<std::string> commandLine;
        std::vector<std::string> handed;
    } cases[] = {
        {{"quillmere", "--open", "/p/a.qmproj", "--sheet", "guide"}, {"--sheet", "guide"}},
        {{"quillmere", "--select-callout", "/p/a.qmproj", "--seek", "2.5", "--tab", "camera"},
         {"--tab", "camera", "--seek", "2.5", "--select-callout"}},
        {{"quillmere", "/p/a.qmproj", "--seed-features", "--select-zoom", "lens"}, {}},
        // Command lines that cannot be used hand nothing over.
        {{"quillmere", "/p/a.qmproj", "--sheet", "export\n/etc/passwd"}, {}},
        {{"quillmere", "/p/a.qmproj", "--tab"}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> sent = LaunchSwitches(c.commandLine).viewSwitches();
        EXPECT_EQ(sent, c.handed);
        ASSERT_TRUE(SingleInstance::handOver(socket, {"/p/a.qmproj"}, sent));
        pumpUntil([&] { return !received.empty(); });
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].paths, QStringList{"/p/a.qmproj"});
        EXPECT_EQ(received[0].arguments, c.handed);
        received.clear();
    }
    // Whatever arrives, only the view switches come through when read again.
    ASSERT_TRUE(SingleInstance::handOver(socket, {}, {"--seed-features", "--sheet", "guide", "--select-zoom", "lens"}));
    pumpUntil([&] { return !received.empty(); });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].paths.isEmpty());
    EXPECT_EQ(LaunchSwitches::handedOver(received[0].arguments).viewSwitches(),
              (std::vector<std::string>{"--sheet", "guide"}));
    // What cannot be read hands over nothing; "--projects" is heard.
    EXPECT_TRUE(LaunchSwitches::handedOver({"--sheet", "guide", "--bogus"}).viewSwitches().empty());
    EXPECT_TRUE(LaunchSwitches::handedOver({"--projects", "--tab", "audio"}).has("--projects"));
}

TEST_F(SingleInstanceTest, ASocketLeftByAProgramThatEndedIsTakenOver) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.toStdString();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the file stays, nobody listens
    ASSERT_TRUE(std::filesystem::exists(path));

    SingleInstance instance(socket);
    EXPECT_TRUE(instance.claim());
    EXPECT_FALSE(SingleInstance(socket).claim());
}

// A live first instance too busy to answer (its socket's backlog full of idle connections)
// is still the running instance: a second launch never removes its socket and takes over.
TEST_F(SingleInstanceTest, ALiveInstanceThatDoesNotAnswerKeepsItsSocket) {
    SingleInstance first(socket);
    ASSERT_TRUE(first.claim());
    struct stat before {};
    ASSERT_EQ(::stat(socket.toStdString().c_str(), &before), 0);
    std::vector<int> idle;
    for (int i = 0; i < 80; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.toStdString().c_str(), sizeof address.sun_path - 1);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);  // no event loop runs to accept
        idle.push_back(fd);
    }
    SingleInstance second(socket);
    EXPECT_FALSE(second.claim());
    struct stat after {};
    ASSERT_EQ(::stat(socket.toStdString().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the socket was replaced";
    for (int fd : idle) ::close(fd);
}

}  // namespace
}  // namespace qm

namespace qm::test {
namespace {

// The unattended run on Qt's own timers and event loop, with a take that records nothing.
TEST_F(CoordinatorFixture, AnUnattendedRunInTheEventLoopPrintsItsPackageAndEndsWithStatusZero) {
    struct QuittingPanels : FakePanels {
        void terminate(int code) override {
            FakePanels::terminate(code);
            QCoreApplication::exit(code);
        }
    } quitting;
    FakeScheduler stamps;
    const CaptureTakeFactory factory = [&](const CaptureRequest& request) {
        ++takes.made;
        takes.requests.push_back(request);
        return std::make_unique<FakeTake>(request, takes, stamps);
    };
    QElapsedTimer timer;
    timer.start();
    const int status = runAutoRecordWith(AutoRecordRequest{1, "area"}, factory, quitting, *settings);
    EXPECT_EQ(status, 0);
    EXPECT_GE(timer.elapsed(), 1400);  // 1 s of recording, then half a second to quit
    EXPECT_EQ(takes.begun, 1);
    EXPECT_EQ(takes.stopped, 1);
    ASSERT_EQ(takes.requests.size(), 1u);
    EXPECT_EQ(takes.requests[0].target, CaptureTarget::area(1, Rect2{100, 100, 800, 500}));
    EXPECT_EQ(quitting.lines, (std::vector<std::pair<std::string, std::string>>{
                                  {"AUTO_RECORD_PROJECT: ", "/projects/Recording.qmproj"}}));
    EXPECT_TRUE(quitting.alerts.empty());
}

}  // namespace
}  // namespace qm::test
