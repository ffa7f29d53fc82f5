#include "core/model/export_settings.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ExportSettings, EmptyObjectReadsAsDefaults) {
    const ExportSettings e = decodeFromText<ExportSettings>("{}");
    EXPECT_EQ(e, ExportSettings());
    EXPECT_EQ(e.format, ExportFormat::mp4);
    EXPECT_EQ(e.resolution, ExportResolution::p1080);
    EXPECT_EQ(e.fps, 60);
    EXPECT_EQ(e.quality, ExportQuality::high);
    EXPECT_EQ(e.codec, ExportCodec::h264);
    EXPECT_EQ(e.gifLongSide, 480);
    EXPECT_EQ(e.gifFPS, 15);
    EXPECT_TRUE(e.includeAudio);
    EXPECT_TRUE(e.embedChapters);
    EXPECT_EQ(e.destination, Destination::custom);
}

TEST(ExportSettings, EachKeyFallsBackByItself) {
    const ExportSettings e = decodeFromText<ExportSettings>(
        R"({"resolution":"P720","quality":"ultra","fps":29.97,"gifFPS":"10","codec":"hevc",
            "destination":"slack","format":"gif","gifLongSide":640.0,"includeAudio":0})");
    EXPECT_EQ(e.resolution, ExportResolution::p1080);
    EXPECT_EQ(e.quality, ExportQuality::high);
    EXPECT_EQ(e.fps, 60);
    EXPECT_EQ(e.gifFPS, 15);
    EXPECT_EQ(e.codec, ExportCodec::hevc);
    EXPECT_EQ(e.destination, Destination::slack);
    EXPECT_EQ(e.format, ExportFormat::gif);
    EXPECT_EQ(e.gifLongSide, 640);
    EXPECT_TRUE(e.includeAudio);
    EXPECT_EQ(decodeFromText<ExportSettings>(R"({"fps":1e300})").fps, 60);
}

TEST(ExportSettings, WritesEveryKeyAndRoundTrips) {
    const Json plain = encodeJson(ExportSettings());
    EXPECT_EQ(plain.size(), 10u);
    EXPECT_TRUE(plain.at("fps").is_number_integer());
    EXPECT_EQ(plain.at("destination"), "custom");

    ExportSettings e;
    e.format = ExportFormat::gif;
    e.resolution = ExportResolution::source;
    e.fps = 30;
    e.quality = ExportQuality::maximum;
    e.codec = ExportCodec::hevc;
    e.gifLongSide = 800;
    e.gifFPS = 12;
    e.includeAudio = false;
    e.embedChapters = false;
    e.destination = Destination::youtube4K;
    EXPECT_EQ(decodeFromText<ExportSettings>(encodeToText(e)), e);
}

TEST(ExportSettings, ResolutionTable) {
    const struct {
        ExportResolution resolution;
        const char* stored;
        const char* title;
        std::optional<std::int64_t> shortSide;
    } rows[] = {
        {ExportResolution::p720, "p720", "720p", 720},     {ExportResolution::p1080, "p1080", "1080p", 1080},
        {ExportResolution::p1440, "p1440", "1440p", 1440}, {ExportResolution::p2160, "p2160", "4K", 2160},
        {ExportResolution::source, "source", "Source", std::nullopt},
    };
    const auto cases = allCases<ExportResolution>();
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i], rows[i].resolution);
        EXPECT_EQ(toString(rows[i].resolution), rows[i].stored);
        EXPECT_EQ(title(rows[i].resolution), rows[i].title);
        EXPECT_EQ(shortSide(rows[i].resolution), rows[i].shortSide);
    }
}

TEST(ExportSettings, LargestPresetWithinNeverEnlargesTheRecording) {
    const struct {
        Size2 recording;
        ExportResolution expected;
    } rows[] = {
        {{1100, 470}, ExportResolution::source},   // a small area: every preset would enlarge it
        {{719, 1280}, ExportResolution::source},   // portrait, one pixel short of 720
        {{1280, 720}, ExportResolution::p720},     // exactly a preset
        {{1366, 768}, ExportResolution::p720},
        {{1920, 1080}, ExportResolution::p1080},
        {{1080, 1920}, ExportResolution::p1080},   // portrait goes by its shorter side too
        {{2880, 1800}, ExportResolution::p1440},
        {{3840, 2160}, ExportResolution::p2160},
        {{7680, 4320}, ExportResolution::p2160},   // beyond the largest preset
        {{0, 0}, ExportResolution::source},        // size not known
    };
    for (const auto& row : rows)
        EXPECT_EQ(largestPresetWithin(row.recording), row.expected)
            << row.recording.width << "x" << row.recording.height;
}

TEST(ExportSettings, QualityTable) {
    const struct {
        ExportQuality quality;
        const char* stored;
        const char* title;
        double h264;
        double hevc;
    } rows[] = {
        {ExportQuality::low, "low", "Low", 0.04, 0.025},
        {ExportQuality::medium, "medium", "Medium", 0.07, 0.045},
        {ExportQuality::high, "high", "High", 0.11, 0.07},
        {ExportQuality::maximum, "maximum", "Maximum", 0.18, 0.12},
    };
    const auto cases = allCases<ExportQuality>();
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i], rows[i].quality);
        EXPECT_EQ(toString(rows[i].quality), rows[i].stored);
        EXPECT_EQ(title(rows[i].quality), rows[i].title);
        EXPECT_EQ(bitsPerPixelPerFrame(rows[i].quality, ExportCodec::h264), rows[i].h264);
        EXPECT_EQ(bitsPerPixelPerFrame(rows[i].quality, ExportCodec::hevc), rows[i].hevc);
    }
    EXPECT_EQ(allCases<ExportCodec>(), (std::array{ExportCodec::h264, ExportCodec::hevc}));
    EXPECT_EQ(title(ExportCodec::h264), "H.264");
    EXPECT_EQ(title(ExportCodec::hevc), "HEVC");
    EXPECT_EQ(allCases<ExportFormat>(), (std::array{ExportFormat::mp4, ExportFormat::gif}));
}

TEST(ExportSettings, DestinationStoredStrings) {
    const char* stored[] = {"custom", "readmeGIF", "slack", "socialVertical", "youtube4K", "docs"};
    const auto cases = allCases<Destination>();
    ASSERT_EQ(cases.size(), std::size(stored));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(toString(cases[i]), stored[i]);
        EXPECT_EQ(fromString<Destination>(stored[i]), cases[i]);
    }
    EXPECT_FALSE(fromString<Destination>("Slack").has_value());
    EXPECT_EQ(decodeFromText<ExportSettings>(R"({"destination":"youtube"})").destination, Destination::custom);
}

}  // namespace
}  // namespace qm
