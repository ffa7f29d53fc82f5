#include "core/model/clip.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Clip, DecodesWithDefaultsAndRequiresBothTimes) {
    const Clip a = decodeFromText<Clip>(R"({"sourceStart":1,"sourceEnd":4})");
    const Clip b = decodeFromText<Clip>(R"({"sourceStart":1,"sourceEnd":4})");
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.sourceStart, 1);
    EXPECT_EQ(a.sourceEnd, 4);
    EXPECT_EQ(a.speed, 1);
    EXPECT_EQ(a.volume, 1);
    EXPECT_TRUE(a.smoothCursor);
    EXPECT_FALSE(a.hideCursor);
    EXPECT_FALSE(a.isTypingSpeedup);
    EXPECT_FALSE(a.directCursor);

    for (const char* bad : {R"({"sourceStart":1})", R"({"sourceEnd":4})", R"({"sourceStart":1,"sourceEnd":"4"})",
                            R"({"sourceStart":null,"sourceEnd":4})", "[]"})
        EXPECT_THROW(decodeFromText<Clip>(bad), DecodeError) << bad;
}

TEST(Clip, BadOptionalKeysFallBackOneByOne) {
    const Clip c = decodeFromText<Clip>(
        R"({"id":"nope","sourceStart":0,"sourceEnd":2,"speed":"fast","volume":0.5,"hideCursor":1,"directCursor":true})");
    EXPECT_FALSE(c.id.isNil());
    EXPECT_EQ(c.speed, 1);
    EXPECT_EQ(c.volume, 0.5);
    EXPECT_FALSE(c.hideCursor);
    EXPECT_TRUE(c.directCursor);
}

TEST(Clip, RoundTripsEveryField) {
    Clip c{.sourceStart = 0.1, .sourceEnd = 7.3, .speed = 2.5, .volume = 0.3, .smoothCursor = false,
           .hideCursor = true, .isTypingSpeedup = true, .directCursor = true};
    const Json json = encodeJson(c);
    EXPECT_EQ(json.size(), 9u);
    EXPECT_EQ(decodeFromText<Clip>(encodeToText(c)), c);
}

TEST(Clip, DerivedValues) {
    const Clip c{.sourceStart = 2, .sourceEnd = 12, .speed = 4};
    EXPECT_EQ(c.sourceDuration(), 10);
    EXPECT_EQ(c.outputDuration(), 2.5);
    EXPECT_EQ(c.sourceRange(), (TimeRange{2, 12}));
}

TEST(Clip, SamePropertiesIgnoreIdentityAndTimesButNotTinyDifferences) {
    const Clip a{.sourceStart = 0, .sourceEnd = 1, .speed = 2};
    const Clip b{.sourceStart = 5, .sourceEnd = 9, .speed = 2.0};
    EXPECT_TRUE(a.hasSamePropertiesAs(b));
    Clip c = b;
    c.speed = 2.0000001;
    EXPECT_FALSE(a.hasSamePropertiesAs(c));
    for (auto flip : {&Clip::smoothCursor, &Clip::hideCursor, &Clip::isTypingSpeedup, &Clip::directCursor}) {
        Clip d = b;
        d.*flip = !(d.*flip);
        EXPECT_FALSE(a.hasSamePropertiesAs(d));
    }
}

}  // namespace
}  // namespace qm
