#include "core/package/element_log.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qm {
namespace {

ElementHit hit(double t, Rect2 rect = {0.1, 0.1, 0.1, 0.05}, std::optional<std::string> label = std::nullopt) {
    return {t, rect, "AXButton", std::move(label)};
}

TEST(ElementLogCodec, LinesRoundTripAndDamagedLinesAreSkipped) {
    const ElementHit a = hit(4, {0.2, 0.3, 0.1, 0.05}, "Save");
    const ElementHit b = hit(1.5);
    const auto lineA = ElementLogCodec::encodeLine(a);
    const auto lineB = ElementLogCodec::encodeLine(b);
    ASSERT_TRUE(lineA && lineB);
    EXPECT_EQ(lineB->find("label"), std::string::npos);  // absent, not null
    EXPECT_EQ(lineA->find(' '), std::string::npos);

    const std::string file = *lineA + "\n" + R"({"t":2,"rect":{"x":0,"y":0,"width":1,"height":1}})" + "\n" +
                             R"({"t":2,"rect":{"x":0,"y":0,"width":1},"role":"AXLink"})" + "\n" +
                             R"({"t":2,"rect":{"x":0,"y":0,"width":1,"height":1},"role":"AXLink","label":3})" +
                             "\n" + R"({"role":"AXLink","t":3,"label":null,"rect":{"x":0,"y":0,"width":1,"height":1}})" +
                             "\n" + "[]\n" + *lineB;
    const auto hits = ElementLogCodec::decode(file);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], b);
    EXPECT_EQ(hits[1].role, "AXLink");
    EXPECT_FALSE(hits[1].label);
    EXPECT_EQ(hits[2], a);
}

TEST(ElementLogCodec, NonFiniteNumbersCannotBeWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ElementLogCodec::encodeLine(hit(nan)));
    EXPECT_FALSE(ElementLogCodec::encodeLine(hit(1, {0, std::numeric_limits<double>::infinity(), 0.1, 0.1})));
    EXPECT_TRUE(ElementLogCodec::load("/nonexistent/elements.ndjson").empty());
}

TEST(ElementHit, NearestPrefersTheClosestThenTheEarliestInTheList) {
    const std::vector<ElementHit> hits{hit(4.9, {}, "before"), hit(5.1, {}, "after"), hit(5.12, {}, "edge")};
    EXPECT_EQ(ElementHit::nearest(5, hits, 0.12)->label, "before");
    EXPECT_EQ(ElementHit::nearest(5.2, hits, 0.12)->label, "edge");
    EXPECT_EQ(ElementHit::nearest(5.24, {hit(5.12, {}, "edge")}, 0.125)->label, "edge");  // exactly within
    EXPECT_FALSE(ElementHit::nearest(7, hits, 0.12));
    EXPECT_FALSE(ElementHit::nearest(5, {}, 1));
    EXPECT_FALSE(ElementHit::nearest(std::numeric_limits<double>::quiet_NaN(), hits, 1));
}

}  // namespace
}  // namespace qm
