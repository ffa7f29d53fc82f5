// The input reader as a Wayland take runs it: a process of its own replaying a file of kernel
// records from the take's start, at their offsets from the first record, into the same
// recorders the X11 display feeds; it gives up root's rights, ends when its pipe closes or its
// program goes, and takes no file name.
#include <gtest/gtest.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "capture/cursor_recorder.hpp"
#include "capture/key_recorder.hpp"
#include "platform/input/input_access.hpp"
#include "platform/input/input_reader_client.hpp"
#include "support/scratch_folder.hpp"
#include "support/wait.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

input_event record(double seconds, std::uint16_t type, std::uint16_t code, std::int32_t value) {
    return withStamp(input_event{{}, type, code, value}, static_cast<std::int64_t>(seconds * 1e9 + 0.5));
}

// A click, a wheel turn down and Ctrl+S, stamped as a device would have stamped them long ago;
// with `thenRightClick`, a right click after them.
void writeRecords(const fs::path& file, double base, bool thenRightClick = false) {
    std::vector<input_event> records = {
        record(base + 0.0, EV_REL, REL_X, 1),       record(base + 0.0, EV_SYN, SYN_REPORT, 0),
        record(base + 0.3, EV_KEY, BTN_LEFT, 1),    record(base + 0.3, EV_SYN, SYN_REPORT, 0),
        record(base + 0.4, EV_KEY, BTN_LEFT, 0),    record(base + 0.4, EV_SYN, SYN_REPORT, 0),
        record(base + 0.6, EV_REL, REL_WHEEL, -1),  record(base + 0.6, EV_SYN, SYN_REPORT, 0),
        record(base + 0.8, EV_KEY, KEY_LEFTCTRL, 1), record(base + 0.8, EV_SYN, SYN_REPORT, 0),
        record(base + 0.9, EV_KEY, KEY_S, 1),       record(base + 0.9, EV_SYN, SYN_REPORT, 0),
        record(base + 1.0, EV_KEY, KEY_S, 0),       record(base + 1.0, EV_KEY, KEY_LEFTCTRL, 0),
        record(base + 1.0, EV_SYN, SYN_REPORT, 0),
    };
    if (thenRightClick)
        records.insert(records.end(), {record(base + 1.2, EV_KEY, BTN_RIGHT, 1), record(base + 1.2, EV_SYN, SYN_REPORT, 0),
                                       record(base + 1.3, EV_KEY, BTN_RIGHT, 0), record(base + 1.3, EV_SYN, SYN_REPORT, 0)});
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size() * sizeof(input_event)));
}

// What a subscriber received, with the host time it arrived at.
struct Received {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<RawInput, std::int64_t>> inputs;

    RawInputHandler handler() {
        return [this](const RawInput& input) {
            std::lock_guard guard(lock);
            inputs.emplace_back(input, hostClockNow());
            changed.notify_all();
        };
    }
    bool waitFor(std::size_t count) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 60s, [&] { return inputs.size() >= count; });
    }
};

std::shared_ptr<InputReaderSession> replaying(const fs::path& file, EvdevTranslator::Pointer pointer,
                                              std::string& problem, bool keys = true) {
    InputReaderLaunch launch{InputReaderLaunch::Way::replay, inputReaderProgram(), file, keys};
    EvdevTranslator translator(KeyNames::makeOrUS({"us", ""}), std::move(pointer));
    return InputReaderSession::start(launch, std::move(translator), 60s, problem);
}
std::shared_ptr<InputReaderSession> replaying(const fs::path& file, Point2 pointer, std::string& problem,
                                              bool keys = true) {
    return replaying(file, [pointer] { return std::optional<Point2>(pointer); }, problem, keys);
}

// The screen-cast stream's pointer, read by the reader's translator and by the cursor recorder
// alike: no place until the stream brings its first one.
struct StreamPlace {
    std::atomic<bool> known{false};
    std::atomic<int> readsSinceKnown{0};
    std::optional<Point2> read() {
        if (!known) return std::nullopt;
        ++readsSinceKnown;
        return Point2{740, 460};
    }
};
class StreamPointer final : public PointerReader {
public:
    explicit StreamPointer(std::shared_ptr<StreamPlace> place) : place_(std::move(place)) {}
    std::optional<Point2> position() override { return place_->read(); }

private:
    std::shared_ptr<StreamPlace> place_;
};

// The user ids (real, effective, saved, file system) of a running process.
std::vector<long> userIDs(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        std::vector<long> ids;
        for (long id; fields >> id;) ids.push_back(id);
        return ids;
    }
    return {};
}

TEST(InputReaderReplay, RecordsLeaveAtTheirOffsetsFromTheTakesStart) {
    testing::ScratchFolder folder;
    writeRecords(folder / "records", 1'000'000.0);
    std::string problem;
    auto session = replaying(folder / "records", {300, 200}, problem);
    ASSERT_TRUE(session) << problem;
    EXPECT_EQ(session->header(), (InputReaderHeader{1, 1}));
    EXPECT_TRUE(session->readsKeys());
    // Whatever rights it was started with, it reads with none of root's.
    const std::vector<long> ids = userIDs(session->pid());
    ASSERT_EQ(ids.size(), 4u);
    for (const long id : ids) EXPECT_NE(id, 0);

    Received received;
    const auto monitor = session->subscribe(received.handler());
    const std::int64_t start = hostClockNow();
    session->begin(start);
    // The press and release, one wheel step, Ctrl and S down, S and Ctrl up.
    ASSERT_TRUE(received.waitFor(7));
    using K = RawInput::Kind;
    const std::vector<std::tuple<K, std::uint32_t, double>> expected = {
        {K::buttonDown, 1, 0.3}, {K::buttonUp, 1, 0.4},   {K::buttonDown, 5, 0.6},        {K::keyDown, KEY_LEFTCTRL + 8, 0.8},
        {K::keyDown, KEY_S + 8, 0.9}, {K::keyUp, KEY_S + 8, 1.0}, {K::keyUp, KEY_LEFTCTRL + 8, 1.0},
    };
    std::lock_guard guard(received.lock);
    ASSERT_EQ(received.inputs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [input, arrived] = received.inputs[i];
        const auto& [kind, detail, offset] = expected[i];
        EXPECT_EQ(input.kind, kind) << i;
        EXPECT_EQ(input.detail, detail) << i;
        // On the take's clock at its offset (to the microsecond the records keep), and never
        // handed out before its time.
        EXPECT_NEAR(static_cast<double>(input.host - start) / 1e9, offset, 2e-6) << i;
        EXPECT_GE(arrived, input.host) << i;
    }
    EXPECT_EQ(received.inputs[0].first.position, (std::optional<Point2>{{300, 200}}));
    EXPECT_EQ(received.inputs[4].first.keysym, std::uint32_t{'s'});
    // Asked to end, it ends by itself.
    EXPECT_EQ(session->stop(), 0);
}

TEST(InputReaderReplay, TheTakesRecordersLogItOnTheTakesClock) {
    testing::ScratchFolder folder;
    writeRecords(folder / "records", 50.0);
    ProjectPackage package(folder / "take.qmproj");
    package.createDirectories();
    std::string problem;
    auto session = replaying(folder / "records", {740, 460}, problem);
    ASSERT_TRUE(session) << problem;
    auto clock = std::make_shared<RecordingClock>();
    CursorInputs inputs;
    inputs.openButtons = [session](RawInputHandler handler) { return session->subscribe(std::move(handler)); };
    // An area of 640 × 360 at (100, 100): the pointer at (740, 460) is its bottom-right corner.
    CursorRecorder cursor(package, clock, nullptr, [] { return Rect2{100, 100, 640, 360}; }, std::move(inputs));
    KeyRecorder keys(package, clock, true, nullptr);
    const HostTime start = hostClockNow();
    clock->startAt(start);
    cursor.start();
    keys.start([session](RawInputHandler handler) { return session->subscribe(std::move(handler)); });
    session->begin(start);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (session->delivered() < 7 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(session->delivered(), 7u);
    cursor.stop();
    keys.stop();
    session->stop();

    const auto events = package.loadCursorLog().events;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, CursorEvent::Kind::down);
    EXPECT_EQ(events[1].kind, CursorEvent::Kind::up);
    EXPECT_EQ(events[2].kind, CursorEvent::Kind::scroll);
    EXPECT_EQ(events[2].dy, -10);
    const double times[] = {0.3, 0.4, 0.6};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_NEAR(events[i].t, times[i], 2e-6);
        EXPECT_FLOAT_EQ(events[i].x, 1);
        EXPECT_FLOAT_EQ(events[i].y, 1);
    }
    const auto keyEvents = package.loadKeyEvents();
    ASSERT_EQ(keyEvents.size(), 1u);
    EXPECT_EQ(keyEvents[0].key, "s");
    EXPECT_EQ(keyEvents[0].mods, std::vector<std::string>{"ctrl"});
    EXPECT_NEAR(keyEvents[0].t, 0.9, 2e-6);
}

// On a busy machine the stream may bring the pointer's first place after the first clicks. They
// are logged all the same, at their own times, where the pointer is first seen, and the path
// has that place from the first click on; only a take whose pointer never shows has none.
TEST(InputReaderReplay, ClicksBeforeTheStreamsFirstPointerPlaceWaitForIt) {
    enum class Comes { whileTheTakeRuns, asTheTakeStops, never };
    for (const Comes comes : {Comes::whileTheTakeRuns, Comes::asTheTakeStops, Comes::never}) {
        SCOPED_TRACE(static_cast<int>(comes));
        testing::ScratchFolder folder;
        writeRecords(folder / "records", 50.0);
        ProjectPackage package(folder / "take.qmproj");
        package.createDirectories();
        auto place = std::make_shared<StreamPlace>();
        std::string problem;
        auto session = replaying(folder / "records", [place] { return place->read(); }, problem);
        ASSERT_TRUE(session) << problem;
        auto clock = std::make_shared<RecordingClock>();
        CursorInputs inputs;
        inputs.pointer = std::make_unique<StreamPointer>(place);
        inputs.openButtons = [session](RawInputHandler handler) { return session->subscribe(std::move(handler)); };
        // An area of 640 × 360 at (100, 100): the pointer at (740, 460) is its bottom-right corner.
        CursorRecorder cursor(package, clock, nullptr, [] { return Rect2{100, 100, 640, 360}; }, std::move(inputs));
        const HostTime start = hostClockNow();
        clock->startAt(start);
        cursor.start();
        session->begin(start);
        // Every record handed over while the stream has no place yet.
        ASSERT_TRUE(test::waitFor([&] { return session->delivered() >= 7; }));
        place->known = comes != Comes::never;
        // Read twice by the recorder: its first tick with the place is over.
        if (comes == Comes::whileTheTakeRuns) {
            ASSERT_TRUE(test::waitFor([&] { return place->readsSinceKnown >= 2; }));
        }
        clock->stop();
        cursor.stop();
        session->stop();

        const auto events = package.loadCursorLog().events;
        if (comes == Comes::never) {
            EXPECT_TRUE(events.empty()) << "nothing to place them by";
            continue;
        }
        std::vector<CursorEvent> clicks;
        for (const CursorEvent& e : events)
            if (e.kind != CursorEvent::Kind::move) clicks.push_back(e);
        using K = CursorEvent::Kind;
        const std::pair<K, double> expected[] = {{K::down, 0.3}, {K::up, 0.4}, {K::scroll, 0.6}};
        ASSERT_EQ(clicks.size(), std::size(expected));
        for (std::size_t i = 0; i < clicks.size(); ++i) {
            EXPECT_EQ(clicks[i].kind, expected[i].first) << i;
            EXPECT_NEAR(clicks[i].t, expected[i].second, 2e-6) << i;
            EXPECT_FLOAT_EQ(clicks[i].x, 1) << i;
            EXPECT_FLOAT_EQ(clicks[i].y, 1) << i;
        }
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().kind, K::move);
        EXPECT_LE(events.front().t, clicks.front().t) << "the path has the place at the first click";
        EXPECT_FLOAT_EQ(events.front().x, 1);
        EXPECT_FLOAT_EQ(events.front().y, 1);
    }
}

TEST(InputReaderReplay, ATakeWithoutKeysGetsNoKeyFromTheReader) {
    testing::ScratchFolder folder;
    writeRecords(folder / "records", 20.0, true);
    std::string problem;
    auto session = replaying(folder / "records", {0, 0}, problem, false);
    ASSERT_TRUE(session) << problem;
    EXPECT_EQ(session->header(), (InputReaderHeader{0, 1}));
    EXPECT_FALSE(session->readsKeys());
    Received received;
    const auto monitor = session->subscribe(received.handler());
    session->begin(hostClockNow());
    // The left click and the wheel step, then (with nothing of Ctrl+S between) the right click.
    ASSERT_TRUE(received.waitFor(5));
    EXPECT_EQ(session->stop(), 0);
    std::lock_guard guard(received.lock);
    ASSERT_EQ(received.inputs.size(), 5u);
    for (const auto& [input, arrived] : received.inputs)
        EXPECT_TRUE(input.kind == RawInput::Kind::buttonDown || input.kind == RawInput::Kind::buttonUp);
    EXPECT_EQ(received.inputs[3].first.detail, 3u);
    EXPECT_EQ(received.inputs[4].first.detail, 3u);
}

TEST(InputReaderReplay, EndsWhenTheProgramThatStartedItGoes) {
    testing::ScratchFolder folder;
    writeRecords(folder / "records", 10.0);
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        // A program that starts a reader and dies without a word.
        std::string problem;
        auto session = replaying(folder / "records", {0, 0}, problem);
        const int pid = session ? session->pid() : -1;
        [[maybe_unused]] auto n = ::write(pids[1], &pid, sizeof pid);
        ::_exit(0);
    }
    ::close(pids[1]);
    int reader = -1;
    ASSERT_EQ(::read(pids[0], &reader, sizeof reader), static_cast<ssize_t>(sizeof reader));
    ::close(pids[0]);
    ::waitpid(program, nullptr, 0);
    ASSERT_GT(reader, 0);
    // Gone, or left for the system to reap.
    const auto ended = [reader] {
        std::ifstream stat("/proc/" + std::to_string(reader) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const auto paren = text.rfind(')');
        return text.empty() || (paren != std::string::npos && text.size() > paren + 2 && text[paren + 2] == 'Z');
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!ended() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(ended());
}

TEST(InputReaderReplay, WhatItRefuses) {
    std::string problem;
    EXPECT_FALSE(replaying("/nonexistent/records", {0, 0}, problem));
    EXPECT_NE(problem.find("\"/nonexistent/records\" cannot be read"), std::string::npos) << problem;
    // It takes no file name, and no argument it does not know.
    for (const std::string arguments : {"/etc/passwd", "--replay /etc/passwd", "--devices /tmp", "--check --replay"}) {
        const std::string command = "'" + inputReaderProgram().string() + "' " + arguments + " </dev/null >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments;
    }
    // A replay with no records on descriptor 3 reads nothing else.
    const std::string command = "'" + inputReaderProgram().string() + "' --replay </dev/null 3<&- >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

}  // namespace
}  // namespace qm
