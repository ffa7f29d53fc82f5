#include "analysis/sensitive_text_scanner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/vision/face_detector.hpp"
#include "platform/vision/text_recognizer.hpp"
#include "platform/vision/vision_error.hpp"
#include "support/render_test_support.hpp"
#include "support/vision_fixtures.hpp"

namespace qm {
namespace {

using testing::TempFolder;
using testing::TextLine;

RecognizedWord word(const std::string& text, int x, int width) { return {text, ImageRect{x, 100, width, 30}, 90}; }

TEST(SensitiveTextScanner, AMatchAfterOtherWordsCoversOnlyItsCharacters) {
    // "Mail: bob@example.org now" on a 1000 × 500 frame; every character 10 px wide.
    const RecognizedLine line{{word("Mail:", 100, 50), word("bob@example.org", 160, 150), word("now", 320, 30)},
                              ImageRect{100, 100, 250, 30}};
    const auto found =
        SensitiveTextScanner::detectionsInLines({line}, 1000, 500, 2.5, SensitiveTextScanner::Options{}.kinds);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, SensitiveKind::email);
    EXPECT_EQ(found[0].t, 2.5);
    EXPECT_NEAR(found[0].rect.x, 0.16, 1e-9);
    EXPECT_NEAR(found[0].rect.width, 0.15, 1e-9);
    EXPECT_NEAR(found[0].rect.y, 0.2, 1e-9);
    EXPECT_NEAR(found[0].rect.height, 0.06, 1e-9);

    // A secret inside a longer word takes its share of that word's box.
    const RecognizedLine glued{{word("key=AKIAIOSFODNN7EXAMPLE", 0, 240)}, ImageRect{0, 100, 240, 30}};
    const auto key =
        SensitiveTextScanner::detectionsInLines({glued}, 1000, 500, 0, SensitiveTextScanner::Options{}.kinds);
    ASSERT_EQ(key.size(), 1u);
    EXPECT_EQ(key[0].kind, SensitiveKind::apiKey);
    EXPECT_NEAR(key[0].rect.x, 0.04, 1e-9);
    EXPECT_NEAR(key[0].rect.width, 0.2, 1e-9);

    // Only the asked-for kinds are reported.
    struct Case {
        std::set<SensitiveKind> kinds;
        std::size_t count;
    };
    for (const Case& c : {Case{{SensitiveKind::card}, 0}, Case{{}, 0}, Case{{SensitiveKind::email}, 1}}) {
        EXPECT_EQ(SensitiveTextScanner::detectionsInLines({line}, 1000, 500, 0, c.kinds).size(), c.count);
    }
}

TEST(SensitiveTextScanner, RangesKeepTheirStartsAndLeaveOutTheirEnds) {
    EXPECT_EQ(SensitiveTextScanner::sampleTimes(10, std::nullopt, 2).size(), 21u);
    EXPECT_EQ(SensitiveTextScanner::sampleTimes(10, std::vector<TimeRange>{{2.0, 3.0}, {5.0, 5.5}}, 2),
              (std::vector<double>{2.0, 2.5, 5.0}));
    EXPECT_TRUE(SensitiveTextScanner::sampleTimes(10, std::vector<TimeRange>{}, 2).empty());
    EXPECT_THROW(SensitiveTextScanner::sampleTimes(10, std::nullopt, INFINITY), std::invalid_argument);

    // No time left: nothing is opened, read or reported.
    int readers = 0, progress = 0;
    const auto found = SensitiveTextScanner::scan(
        "/nonexistent.mov", 10, std::vector<TimeRange>{}, {}, [&](double) { ++progress; }, {},
        [&] {
            ++readers;
            return SensitiveTextScanner::LineReader{};
        });
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(readers, 0);
    EXPECT_EQ(progress, 0);
}

TEST(SensitiveTextScanner, MissingModelsNameThePackageToInstall) {
    try {
        TextRecognizer recognizer("/nonexistent/tessdata");
        FAIL() << "no error";
    } catch (const VisionUnavailableError& e) {
        EXPECT_NE(std::string(e.what()).find("tesseract-ocr-eng"), std::string::npos) << e.what();
    }
    try {
        FaceDetector detector("/nonexistent/cascade.xml");
        FAIL() << "no error";
    } catch (const VisionUnavailableError& e) {
        EXPECT_NE(std::string(e.what()).find("opencv-data"), std::string::npos) << e.what();
    }
}

// Counts how often frames are read, over the real recognizer.
struct CountingReaders {
    std::atomic<int> reads{0};
    SensitiveTextScanner::LineReaderFactory factory() {
        return [this] {
            SensitiveTextScanner::LineReader inner = SensitiveTextScanner::defaultReaders()();
            return SensitiveTextScanner::LineReader([this, inner](const PixelBuffer& frame) {
                ++reads;
                return inner(frame);
            });
        };
    }
};

const std::vector<TextLine>& secretLines() {
    static const std::vector<TextLine> lines{
        {"Mail: alice@example.com", {30, 40}},
        {"AKIAIOSFODNN7EXAMPLE", {60, 160}},
        {"Card 4111 1111 1111 1111", {20, 270}},
    };
    return lines;
}

// 640 × 360 at 5 frames a second: the address alone for 2 s, then the key for 2 s, then
// the card number for 2 s.
const std::filesystem::path& secretsMovie() {
    static TempFolder folder;
    static const std::filesystem::path url = [] {
        const auto path = folder.path() / "secrets.mov";
        testing::writeMovie(path, 640, 360, 5, 30, [](int i) {
            return testing::textFrame(640, 360, {secretLines()[static_cast<std::size_t>(i / 10)]});
        });
        return path;
    }();
    return url;
}

bool inside(const Rect2& found, const QRectF& drawn, double W, double H) {
    const double slack = 6;  // pixels
    return found.x * W >= drawn.left() - slack && found.maxX() * W <= drawn.right() + slack &&
           found.y * H >= drawn.top() - slack && found.maxY() * H <= drawn.bottom() + slack && found.width > 0;
}

TEST(SensitiveTextScanner, FindsEachSecretWhenAndWhereItWasShownReadingChangedFramesOnly) {
    CountingReaders readers;
    std::vector<double> progress;
    const auto found = SensitiveTextScanner::scan(
        secretsMovie(), 6, std::nullopt, {}, [&](double f) { progress.push_back(f); }, {}, readers.factory());
    // 13 samples (0 to 6.0 by 0.5); each text stays for four of them and is read once.
    EXPECT_EQ(readers.reads.load(), 3);
    ASSERT_EQ(progress.size(), 13u);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    ASSERT_EQ(found.size(), 13u);
    const SensitiveKind kinds[] = {SensitiveKind::email, SensitiveKind::apiKey, SensitiveKind::card};
    for (std::size_t i = 0; i < found.size(); ++i) {
        const double t = 0.5 * static_cast<double>(i);
        const std::size_t shown = std::min<std::size_t>(static_cast<std::size_t>(t / 2), 2);
        EXPECT_EQ(found[i].t, t);
        EXPECT_EQ(found[i].kind, kinds[shown]) << t;
        EXPECT_TRUE(inside(found[i].rect, testing::textBox(secretLines()[shown]), 640, 360))
            << t << ": " << found[i].rect.x * 640 << "," << found[i].rect.y * 360 << " " << found[i].rect.width * 640
            << "x" << found[i].rect.height * 360;
    }
    // The address's rectangle leaves out "Mail: ".
    const QRectF mail = testing::textBox(secretLines()[0]);
    EXPECT_GT(found[0].rect.x * 640, mail.left() + 0.15 * mail.width());
}

TEST(SensitiveTextScanner, AStillScreenIsReadOnceAndItsFindingsRepeatAtEverySample) {
    TempFolder folder;
    const auto url = folder.path() / "still.mov";
    testing::writeMovie(url, 640, 360, 2, 20, [](int) { return testing::textFrame(640, 360, {secretLines()[0]}); });
    CountingReaders readers;
    const auto found = SensitiveTextScanner::scan(url, 10, std::nullopt, {}, {}, {}, readers.factory());
    EXPECT_EQ(readers.reads.load(), 1);
    ASSERT_EQ(found.size(), 21u);
    for (const SensitiveDetection& d : found) EXPECT_EQ(d.rect, found[0].rect);
    EXPECT_EQ(found[20].t, 10.0);

    // Frames are still read when nothing would be reported.
    SensitiveTextScanner::Options cardsOnly;
    cardsOnly.kinds = {SensitiveKind::card};
    CountingReaders more;
    EXPECT_TRUE(SensitiveTextScanner::scan(url, 10, std::nullopt, cardsOnly, {}, {}, more.factory()).empty());
    EXPECT_EQ(more.reads.load(), 1);
}

TEST(SensitiveTextScanner, AReadingFailureOrCancellationEndsTheScanWithNothing) {
    const auto failing = [] {
        return SensitiveTextScanner::LineReader([](const PixelBuffer&) -> std::vector<RecognizedLine> {
            throw VisionError("Text recognition failed on a frame of the recording.");
        });
    };
    EXPECT_THROW(SensitiveTextScanner::scan(secretsMovie(), 6, std::nullopt, {}, {}, {}, failing), VisionError);
    const auto nothing = [] {
        return SensitiveTextScanner::LineReader([](const PixelBuffer&) { return std::vector<RecognizedLine>{}; });
    };
    int checks = 0;
    EXPECT_THROW(SensitiveTextScanner::scan(
                     secretsMovie(), 6, std::nullopt, {}, {}, [&] { return ++checks > 3; }, nothing),
                 CancellationError);
}

TEST(SensitiveTextScanner, FramesReadInParallelComeBackInTheOrderOfTime) {
    // Six grey levels, one every half second; earlier frames take longer to read, so the
    // workers finish them out of order.
    TempFolder folder;
    const auto url = folder.path() / "greys.mov";
    testing::writeMovie(url, 64, 40, 10, 30, [](int i) {
        QImage image(64, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgb(40 * (i / 5), 40 * (i / 5), 40 * (i / 5)));
        return image;
    });
    const auto readers = [] {
        return SensitiveTextScanner::LineReader([](const PixelBuffer& frame) {
            const int level = (frame.pixel(0, 0)[1] + 20) / 40;  // 0 to 5, whatever the encoding did
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * (6 - level)));
            const std::string address = "user" + std::to_string(level) + "@example.org";
            // The box's top tells the frames apart: 1 for the first, 6 for the sixth.
            const ImageRect box{4, 1 + level, 40, 10};
            return std::vector<RecognizedLine>{{{RecognizedWord{address, box, 90}}, box}};
        });
    };
    std::vector<double> progress;
    const auto found = SensitiveTextScanner::scan(
        url, 3, std::nullopt, {}, [&](double f) { progress.push_back(f); }, {}, readers, 4);
    ASSERT_EQ(found.size(), 7u);  // 0 to 3.0 s; the last sample shows the last frame again
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].t, 0.5 * static_cast<double>(i));
        EXPECT_NEAR(found[i].rect.y * 40, 1.0 + static_cast<double>(std::min<std::size_t>(i, 5)), 0.2) << i;
    }
    EXPECT_EQ(progress.size(), 7u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

}  // namespace
}  // namespace qm
