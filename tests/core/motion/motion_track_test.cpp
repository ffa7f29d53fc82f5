#include "core/motion/motion_track.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qm {
namespace {

MotionSample sampleWith(float camScale, float curX, std::uint16_t cursorID) {
    MotionSample s;
    s.camScale = camScale;
    s.curX = curX;
    s.cursorID = cursorID;
    return s;
}

TEST(MotionTrack, EmptyTrackGivesTheDefaultSample) {
    const MotionTrack track({}, {}, 0, std::nullopt);
    for (double t : {-1.0, 0.0, 12.5}) {
        const MotionSample s = track.sampleAt(t);
        EXPECT_EQ(s, MotionSample{});
        EXPECT_EQ(s.lensSize, 0.17f);
        EXPECT_EQ(s.lensLevel, 2);
        EXPECT_EQ(s.curAlpha, 1);
        EXPECT_EQ(s.camScale, 1);
    }
}

TEST(MotionTrack, SamplingInterpolatesBetweenNeighbours) {
    const MotionTrack track({sampleWith(1, 0.2f, 3), sampleWith(4, 0.4f, 7), sampleWith(4, 0.9f, 9)}, {}, 0,
                            std::nullopt);
    EXPECT_EQ(track.sampleAt(-3), track.samples()[0]);
    EXPECT_EQ(track.sampleAt(0), track.samples()[0]);
    EXPECT_EQ(track.sampleAt(2.0 / 120), track.samples()[2]);
    EXPECT_EQ(track.sampleAt(99), track.samples()[2]);
    EXPECT_EQ(track.sampleAt(std::numeric_limits<double>::infinity()), track.samples()[2]);
    EXPECT_EQ(track.sampleAt(std::numeric_limits<double>::quiet_NaN()), track.samples()[0]);

    const MotionSample half = track.sampleAt(0.5 / 120);
    EXPECT_FLOAT_EQ(half.camScale, 2);  // geometric, not 2.5
    EXPECT_FLOAT_EQ(half.curX, 0.3f);
    EXPECT_EQ(half.cursorID, 7);  // an exact half takes the later sample
    EXPECT_EQ(track.sampleAt(0.25 / 120).cursorID, 3);
    EXPECT_EQ(track.sampleAt(0.75 / 120).cursorID, 7);
}

bool bitIdentical(const MotionSample& a, const MotionSample& b) {
    auto bits = [](const MotionSample& s) {
        std::vector<std::uint32_t> v;
        for (float f : {s.camScale, s.camX, s.camY, s.curX, s.curY, s.curAlpha, s.curRotation, s.curScale,
                        s.lensAmount, s.lensX, s.lensY, s.lensLevel, s.lensSize})
            v.push_back(std::bit_cast<std::uint32_t>(f));
        v.push_back(s.cursorID);
        return v;
    };
    return bits(a) == bits(b);
}

// Samples kept compactly come back bit for bit: fields that stay, fields that change in
// only one sample of a block, a change at a block's edge, a partial last block, and values
// that compare equal but differ in bits (0 and −0, NaNs).
TEST(MotionSamples, GiveBackEverySampleBitForBit) {
    const std::size_t B = MotionSamples::blockLength;
    struct Case {
        const char* name;
        std::size_t count;
        void (*fill)(std::size_t i, MotionSample& s);
    };
    const Case cases[] = {
        {"all at rest", 3 * B, [](std::size_t, MotionSample&) {}},
        {"cursor always moving", 2 * B + 5,
         [](std::size_t i, MotionSample& s) {
             s.curX = 0.001f * float(i);
             s.curY = 1 - 0.002f * float(i);
         }},
        {"one sample differs in a block", 2 * B,
         [](std::size_t i, MotionSample& s) {
             if (i == B + 17) s.cursorID = 9;
         }},
        {"a change at a block's first sample", 3 * B,
         [](std::size_t i, MotionSample& s) { s.lensAmount = i >= B ? 1.f : 0.f; }},
        {"signed zeros and NaNs", B + 3,
         [](std::size_t i, MotionSample& s) {
             s.curRotation = i % 2 ? -0.0f : 0.0f;
             if (i == 2) s.camX = std::numeric_limits<float>::quiet_NaN();
         }},
        {"fewer than a block", 7, [](std::size_t i, MotionSample& s) { s.camScale = 1 + float(i); }},
        {"one sample", 1, [](std::size_t, MotionSample& s) { s.lensSize = 0.3f; }},
    };
    for (const Case& c : cases) {
        std::vector<MotionSample> given(c.count);
        for (std::size_t i = 0; i < c.count; ++i) c.fill(i, given[i]);
        const MotionSamples kept(given);
        ASSERT_EQ(kept.size(), given.size()) << c.name;
        std::size_t i = 0;
        for (const MotionSample s : kept) {
            ASSERT_TRUE(bitIdentical(s, given[i])) << c.name << ", sample " << i;
            ASSERT_TRUE(bitIdentical(kept[i], given[i])) << c.name << ", sample " << i;
            ++i;
        }
        EXPECT_EQ(i, given.size()) << c.name;
        EXPECT_THROW(kept.at(c.count), std::out_of_range) << c.name;
    }
    // A long take at rest but for the cursor keeps one of its fourteen fields per sample.
    std::vector<MotionSample> moving(100 * B);
    for (std::size_t i = 0; i < moving.size(); ++i) moving[i].curX = float(i);
    EXPECT_LT(MotionSamples(moving).storedBytes(), moving.size() * sizeof(MotionSample) / 5);
}

TEST(MotionTrack, RecentClicksIncludeBothEndsOfTheWindow) {
    const MotionTrack track({}, {{1.0, 0.1, 0.1}, {2.0, 0.2, 0.2}, {2.5, 0.3, 0.3}}, 3, std::nullopt);
    auto times = [&](double t, double w) {
        std::vector<double> out;
        for (const auto& c : track.recentClicksAt(t, w)) out.push_back(c.t);
        return out;
    };
    EXPECT_EQ(times(2.5, 0.5), (std::vector<double>{2.0, 2.5}));
    EXPECT_TRUE(times(1.99, 0.5).empty());
    EXPECT_EQ(times(10, 100), (std::vector<double>{1.0, 2.0, 2.5}));
    EXPECT_TRUE(times(2.5, -0.1).empty());
    EXPECT_EQ(track.recentClicksAt(2.5, 0.5).data(), track.clicks().data() + 1);  // a view, not a copy
    EXPECT_TRUE(MotionTrack({}, {}, 0, std::nullopt).recentClicksAt(1, 1).empty());
}

TEST(MotionKey, HoldsExactlyTheFieldsMotionDependsOn) {
    Project project("Key", 10);
    ZoomSegment zoom;
    zoom.start = 1;
    zoom.end = 2;
    project.zooms = {zoom};
    const MotionKey base(project, FrameFit{});

    Project drawingOnly = project;
    drawingOnly.look.cursor.size = 3;
    drawingOnly.look.cursor.clickEffect = ClickEffect::circle;  // still a squash
    drawingOnly.look.padding = 0.2;
    drawingOnly.look.camera.size = 0.4;
    drawingOnly.look.animation.motionBlurStrength = 0.9;
    EXPECT_EQ(MotionKey(drawingOnly, FrameFit{}), base);

    Project noted = project;
    noted.zooms[0].note = "why";
    EXPECT_NE(MotionKey(noted, FrameFit{}), base);
    Project noSquash = project;
    noSquash.look.cursor.clickEffect = ClickEffect::none;
    EXPECT_NE(MotionKey(noSquash, FrameFit{}), base);
    EXPECT_FALSE(MotionKey(noSquash, FrameFit{}).cursor.clickSquash);
    Project cropped = project;
    cropped.look.crop.width = 0.5;
    EXPECT_NE(MotionKey(cropped, FrameFit{}), base);
    EXPECT_NE(MotionKey(project, FrameFit{2, {1, 2}, true}), base);
}

}  // namespace
}  // namespace qm
