#include "core/package/cursor_log.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include "core/package/file_io.hpp"
#include "core/model/log.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Kind = CursorEvent::Kind;

CursorEvent ev(double t, float x = 0.5f, float y = 0.5f, Kind kind = Kind::move, std::uint8_t button = 0) {
    return CursorEvent{t, x, y, 0, kind, button, 0, 0};
}

std::vector<std::uint8_t> encodeAll(const std::vector<CursorEvent>& events) {
    std::vector<std::uint8_t> bytes;
    for (const auto& e : events) CursorLogCodec::encode(e, bytes);
    return bytes;
}

class CursorLogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qm-cursor-log-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST(CursorLogCodec, RecordLayoutIsLittleEndianDoubleFloatsAndPackedIntegers) {
    const CursorEvent e{1.5, 0.25f, -2.0f, 0x1234, Kind::scroll, 7, -2, 300};
    std::vector<std::uint8_t> bytes;
    CursorLogCodec::encode(e, bytes);
    const std::vector<std::uint8_t> expected = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // 1.5 as binary64
        0x00, 0x00, 0x80, 0x3E,                          // 0.25f
        0x00, 0x00, 0x00, 0xC0,                          // -2.0f
        0x34, 0x12,                                      // cursorID
        0x03,                                            // kind scroll
        0x07,                                            // button
        0xFE, 0xFF,                                      // dx -2
        0x2C, 0x01,                                      // dy 300
    };
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(CursorLogCodec::recordSize, 24u);
    ASSERT_EQ(CursorLogCodec::decode(bytes).size(), 1u);
    EXPECT_EQ(CursorLogCodec::decode(bytes)[0], e);
}

TEST(CursorLogCodec, RoundTripsExtremeFieldValues) {
    const std::vector<CursorEvent> events = {
        {0, 0, 0, 0, Kind::move, 0, 0, 0},
        {1e9, -3.5f, 7.25f, 65535, Kind::down, 255, -32768, 32767},
        {2e9, std::numeric_limits<float>::denorm_min(), -0.0f, 1, Kind::up, 2, 0, 0},
    };
    EXPECT_EQ(CursorLogCodec::decode(encodeAll(events)), events);
}

TEST(CursorLogCodec, ShortFilesAndTrailingBytes) {
    auto bytes = encodeAll({ev(1), ev(2)});
    for (std::size_t size : {0u, 1u, 23u}) EXPECT_TRUE(CursorLogCodec::decode(std::span(bytes.data(), size)).empty());
    EXPECT_EQ(CursorLogCodec::decode(std::span(bytes.data(), 47)), std::vector<CursorEvent>{ev(1)});
    bytes.push_back(0xAB);
    EXPECT_EQ(CursorLogCodec::decode(bytes).size(), 2u);
}

TEST(CursorLogCodec, SkipsDamagedRecordsAndKeepsTheirNeighbours) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<CursorEvent> events = {ev(1), ev(nan), ev(2), ev(3, inf), ev(4), ev(5, 0.5f, -inf),
                                       ev(-std::numeric_limits<double>::infinity()), ev(6)};
    auto bytes = encodeAll(events);
    // A record whose kind byte is 4: the ninth record.
    CursorLogCodec::encode(ev(7), bytes);
    bytes[8 * 24 + 18] = 4;
    const auto decoded = CursorLogCodec::decode(bytes);
    std::vector<double> times;
    for (const auto& e : decoded) times.push_back(e.t);
    EXPECT_EQ(times, (std::vector<double>{1, 2, 4, 6}));
}

TEST(CursorLogCodec, SortsByTimeKeepingFileOrderForEqualTimes) {
    const auto decoded = CursorLogCodec::decode(
        encodeAll({ev(3, 0.1f), ev(1, 0.2f), ev(2, 0.3f), ev(1, 0.4f), ev(0.5, 0.5f)}));
    std::vector<std::pair<double, float>> got;
    for (const auto& e : decoded) got.emplace_back(e.t, e.x);
    EXPECT_EQ(got, (std::vector<std::pair<double, float>>{{0.5, 0.5f}, {1, 0.2f}, {1, 0.4f}, {2, 0.3f}, {3, 0.1f}}));
}

TEST(CursorLog, DerivesClicksFromDownEventsOfEveryButton) {
    const CursorLog log({ev(1, 0.1f, 0.2f, Kind::down, 1), ev(1.1, 0.1f, 0.2f, Kind::up, 1), ev(2),
                         ev(3, 0.3f, 0.4f, Kind::down, 0), ev(4, 0.3f, 0.4f, Kind::scroll)});
    ASSERT_EQ(log.clicks.size(), 2u);
    EXPECT_EQ(log.clicks[0], (ClickEvent{1, 0.1f, 0.2f, 1}));
    EXPECT_EQ(log.clicks[1], (ClickEvent{3, 0.3f, 0.4f, 0}));
    EXPECT_EQ(log.clicks[0].x, static_cast<double>(0.1f));  // widened, not re-rounded
    EXPECT_TRUE(CursorLog::empty.isEmpty());
    EXPECT_TRUE(CursorLog::empty.clicks.empty());
}

TEST_F(CursorLogFiles, LoadReadsFilesAndGivesTheEmptyLogOtherwise) {
    const auto bytes = encodeAll({ev(2, 0.5f, 0.5f, Kind::down), ev(1)});
    writeFileAtomically(dir / "cursor.bin", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const auto log = CursorLog::load(dir / "cursor.bin");
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].t, 1);
    EXPECT_EQ(log.clicks.size(), 1u);
    EXPECT_EQ(CursorLog::load(dir / "missing.bin"), CursorLog::empty);
    EXPECT_EQ(CursorLog::load(dir), CursorLog::empty);  // a folder is not a log
    writeFileAtomically(dir / "empty.bin", "");
    EXPECT_TRUE(CursorLog::load(dir / "empty.bin").isEmpty());
}

std::size_t openFileCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST_F(CursorLogFiles, WriterWritesOnlyOnFlushAndDropsTheBufferWithoutClose) {
    const auto path = dir / "cursor.bin";
    writeFileAtomically(path, std::string(100, 'x'));
    const std::size_t filesBefore = openFileCount();
    {
        CursorLogWriter writer(path);
        EXPECT_EQ(fs::file_size(path), 0u);  // an existing log is truncated
        writer.append(ev(1));
        writer.append(ev(2));
        EXPECT_EQ(fs::file_size(path), 0u);
        writer.flush(false);
        EXPECT_EQ(fs::file_size(path), 48u);
        writer.append(ev(3));
    }  // destroyed without close(): the third record is lost, the file is closed
    EXPECT_EQ(openFileCount(), filesBefore);
    EXPECT_EQ(CursorLog::load(path).events.size(), 2u);
    {
        CursorLogWriter closed(path);
        closed.close();
        EXPECT_EQ(openFileCount(), filesBefore);
    }
    EXPECT_THROW(CursorLogWriter(dir / "no-such-folder" / "cursor.bin"), FileError);
}

TEST_F(CursorLogFiles, WriterSynchronizesAtMostEveryTwoSecondsUnlessForced) {
    CursorLogWriter writer(dir / "cursor.bin");
    writer.append(ev(1));
    writer.flush(false);
    writer.append(ev(2));
    writer.flush(false);
    EXPECT_EQ(writer.syncCount(), 0u);
    EXPECT_EQ(CursorLog::load(dir / "cursor.bin").events.size(), 2u);
    writer.flush(true);
    writer.flush(true);  // nothing buffered, still synchronizes
    EXPECT_EQ(writer.syncCount(), 2u);
    writer.close();
    EXPECT_EQ(writer.syncCount(), 3u);
    writer.close();  // a second close is harmless
    writer.flush(true);
    EXPECT_EQ(writer.syncCount(), 3u);
}

TEST_F(CursorLogFiles, FourThreadsAppendingThroughOneWriterLoseNothing) {
    const auto path = dir / "cursor.bin";
    constexpr int perThread = 20000;
    CursorLogWriter writer(path);
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (int i = 0; i < perThread; ++i)
                writer.append(CursorEvent{static_cast<double>(i), 0, 0, static_cast<std::uint16_t>(k), Kind::move,
                                          0, static_cast<std::int16_t>(i % 30000), 0});
            --running;
        });
    while (running > 0) writer.flush(false);  // flushing concurrently with the appends
    for (auto& t : threads) t.join();
    writer.close();

    EXPECT_EQ(fs::file_size(path), 4u * perThread * 24u);
    const auto log = CursorLog::load(path);
    ASSERT_EQ(log.events.size(), 4u * perThread);
    // Every thread's records arrive whole and in its own append order.
    std::vector<int> next(4, 0);
    for (const auto& e : log.events) {
        ASSERT_LT(e.cursorID, 4);
        EXPECT_EQ(e.t, next[e.cursorID]);
        ++next[e.cursorID];
    }
    EXPECT_EQ(next, (std::vector<int>{perThread, perThread, perThread, perThread}));
}

// A write that runs into the file-size limit is first short, then fails. The writer must
// cut the file back to the last whole record and report the lost chunk, so that what is
// written afterwards still decodes. Runs in a child process because the limit is
// process-wide.
TEST_F(CursorLogFiles, FailedChunkIsCutBackToTheLastWholeRecordAndReported) {
    const auto path = dir / "cursor.bin";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        int warnings = 0;
        std::string lastMessage;
        setLogHook([&](LogLevel level, std::string_view, std::string_view message) {
            if (level == LogLevel::warning) ++warnings;
            lastMessage = message;
        });
        struct rlimit limit {100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        {
            CursorLogWriter writer(path);
            writer.append(ev(1));
            writer.append(ev(2));
            writer.flush(false);  // 48 bytes: fits
            for (int i = 0; i < 10; ++i) writer.append(ev(10 + i));
            writer.flush(false);  // 240 bytes: 52 get written, then the limit stops it
            writer.append(ev(3, 0.75f));
            writer.close();  // 24 more bytes fit once the partial chunk is gone
        }
        if (warnings != 1) code |= 1;
        if (lastMessage.find("Dropped 10 cursor records") == std::string::npos) code |= 2;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fs::file_size(path), 72u);
    const auto log = CursorLog::load(path);
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[2], ev(3, 0.75f));
}

}  // namespace
}  // namespace qm
