#include "core/model/callout.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CalloutSegment, DecodesFromTimesAloneWithDefaults) {
    const CalloutSegment c = decodeFromText<CalloutSegment>(R"({"start":2,"end":4})");
    EXPECT_FALSE(c.id.isNil());
    EXPECT_EQ(c.range(), (TimeRange{2, 4}));
    EXPECT_EQ(c.kind, CalloutKind::badge);
    EXPECT_EQ(c.number, 1);
    EXPECT_EQ(c.text, "");
    EXPECT_EQ(c.point, (Point2{0.5, 0.5}));
    EXPECT_EQ(c.rect, Rect2(0.4, 0.4, 0.2, 0.12));
    EXPECT_EQ(c.color, std::nullopt);
    EXPECT_TRUE(c.isEnabled);

    const Json written = encodeJson(c);
    EXPECT_EQ(written.size(), 9u);
    EXPECT_FALSE(written.contains("color"));

    for (const char* bad : {R"({"start":2})", R"({"end":4})", R"({"start":"2","end":4})"})
        EXPECT_THROW(decodeFromText<CalloutSegment>(bad), DecodeError) << bad;
}

TEST(CalloutSegment, BadKeysFallBackAndFullValuesRoundTrip) {
    const CalloutSegment fallback = decodeFromText<CalloutSegment>(
        R"({"start":0,"end":1,"kind":"Arrow","number":2.5,"text":5,"color":{"r":1},"isEnabled":"yes"})");
    EXPECT_EQ(fallback.kind, CalloutKind::badge);
    EXPECT_EQ(fallback.number, 1);
    EXPECT_EQ(fallback.text, "");
    EXPECT_EQ(fallback.color, std::nullopt);
    EXPECT_TRUE(fallback.isEnabled);

    const CalloutSegment full{.start = 1.5, .end = 3.25, .kind = CalloutKind::arrow, .number = -3, .text = "Click here",
                              .point = {0.1, 0.2}, .rect = {0.3, 0.4, 0.5, 0.6}, .color = RGBA{1, 0.5, 0, 1},
                              .isEnabled = false};
    EXPECT_EQ(decodeFromText<CalloutSegment>(encodeToText(full)), full);
}

TEST(CalloutSegment, KindsListInOrderWithTitles) {
    const auto kinds = allCases<CalloutSegment::Kind>();
    const char* stored[] = {"badge", "label", "box", "arrow"};
    const char* titles[] = {"Step badge", "Label", "Box", "Arrow"};
    ASSERT_EQ(kinds.size(), 4u);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(toString(kinds[i]), stored[i]);
        EXPECT_EQ(title(kinds[i]), titles[i]);
    }
    EXPECT_EQ(fromString<CalloutKind>("Badge"), std::nullopt);
}

}  // namespace
}  // namespace qm
