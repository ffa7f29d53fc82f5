#include "core/model/json_coding.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/model/geometry.hpp"

namespace qm {
namespace {

enum class Shade { light, dark };

}  // namespace

template <>
struct EnumStrings<Shade> {
    static constexpr std::array<std::pair<Shade, std::string_view>, 2> names{
        {{Shade::light, "light"}, {Shade::dark, "dark"}}};
};

namespace {

struct Sample {
    Uuid id;
    std::int64_t count = 3;
    Shade shade = Shade::light;
    std::vector<Point2> points;
    std::optional<double> maybe;
};

}  // namespace

template <>
struct JsonCodec<Sample> {
    static Json encode(const Sample& s) {
        return JsonWriter()
            .set("id", s.id)
            .set("count", s.count)
            .set("shade", s.shade)
            .set("points", s.points)
            .set("maybe", s.maybe)
            .take();
    }
    static Sample decode(const Json& j) {
        JsonReader r(j, "A sample");
        Sample s;
        s.id = r.idValue();
        s.count = r.value<std::int64_t>("count", 3);
        s.shade = r.value("shade", Shade::light);
        s.points = r.value<std::vector<Point2>>("points", {});
        s.maybe = r.value<std::optional<double>>("maybe", std::nullopt);
        return s;
    }
};

namespace {

TEST(JsonCoding, SharedRuleFallsBackPerKeyAndWholeValued) {
    const struct {
        const char* text;
        std::int64_t count;
        Shade shade;
        std::size_t points;
    } cases[] = {
        {R"({})", 3, Shade::light, 0},
        {R"({"count":null,"shade":"dark"})", 3, Shade::dark, 0},
        {R"({"count":1.5,"shade":"Dark"})", 3, Shade::light, 0},
        {R"({"count":"7"})", 3, Shade::light, 0},
        {R"({"count":7.0})", 7, Shade::light, 0},
        {R"({"count":1e30})", 3, Shade::light, 0},
        {R"({"count":true})", 3, Shade::light, 0},
        {R"({"points":[{"x":1,"y":2},{"x":1}]})", 3, Shade::light, 0},
        {R"({"points":[{"x":1,"y":2}]})", 3, Shade::light, 1},
    };
    for (const auto& c : cases) {
        const Sample s = decodeFromText<Sample>(c.text);
        EXPECT_EQ(s.count, c.count) << c.text;
        EXPECT_EQ(s.shade, c.shade) << c.text;
        EXPECT_EQ(s.points.size(), c.points) << c.text;
    }
}

TEST(JsonCoding, MissingIdentifiersAreFreshEachRead) {
    const Sample a = decodeFromText<Sample>("{}");
    const Sample b = decodeFromText<Sample>("{}");
    EXPECT_NE(a.id, b.id);
    const Sample lower = decodeFromText<Sample>(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
    EXPECT_EQ(lower.id.toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
}

TEST(JsonCoding, ReportNamesFallbacksAndUnknownKeys) {
    DecodeReport report;
    {
        DecodeReportScope scope(report);
        decodeFromText<Sample>(R"({"count":"x","points":[{"x":1}],"extra":1,"shade":"dark"})");
    }
    EXPECT_EQ(report.fallbacks, (std::vector<std::string>{"count", "points"}));
    EXPECT_EQ(report.unknownKeys, (std::vector<std::string>{"extra"}));
    DecodeReport clean;
    {
        DecodeReportScope scope(clean);
        decodeFromText<Sample>(R"({"count":4})");
    }
    EXPECT_TRUE(clean.empty());
}

TEST(JsonCoding, TextIsSortedHasNoNullAndRefusesNonFinite) {
    Sample s;
    s.points = {{1, 2}};
    const std::string text = encodeToText(s);
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_EQ(text.find("maybe"), std::string::npos);
    EXPECT_LT(text.find("\"count\""), text.find("\"id\""));
    EXPECT_LT(text.find("\"id\""), text.find("\"points\""));
    EXPECT_NE(text.find("\"count\": 3"), std::string::npos);
    s.points[0].x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(encodeToText(s), EncodeError);
    s.points[0].x = std::numeric_limits<double>::infinity();
    EXPECT_THROW(encodeToText(s), EncodeError);
    EXPECT_THROW(parseJsonText("{nope"), DecodeError);
}

// What a person is told of a file that is no JSON: where it went wrong, without the parser's codes.
TEST(JsonCoding, UnreadableTextIsNamedPlainly) {
    const std::pair<const char*, const char*> cases[] = {
        {"garbage", "the file is not valid JSON (parse error at line 1, column 1)"},
        {"{\n  \"a\": 1,\n  \"b\" 2 }", "the file is not valid JSON (parse error at line 3, column 7)"},
        {"{\"a\": ", "the file is not valid JSON (parse error at line 1, column 7)"},
        {"[1e999]", "the file holds a number too large to use (1e999)"},
    };
    for (const auto& [text, message] : cases) {
        try {
            parseJsonText(text);
            ADD_FAILURE() << "read " << text;
        } catch (const DecodeError& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
}

TEST(JsonCoding, DatesAreWholeSecondsInUtc) {
    const auto date = parseISO8601("2024-02-29T23:59:58Z");
    ASSERT_TRUE(date);
    EXPECT_EQ(formatISO8601(*date), "2024-02-29T23:59:58Z");
    const auto shifted = parseISO8601("2024-03-01T01:59:58+02:00");
    ASSERT_TRUE(shifted);
    EXPECT_EQ(*shifted, *date);
    EXPECT_EQ(formatISO8601(*date + std::chrono::milliseconds(900)), "2024-02-29T23:59:58Z");
    for (const char* bad : {"2024-02-29T23:59:58.5Z", "2023-02-29T00:00:00Z", "2024-02-29 23:59:58Z", ""})
        EXPECT_FALSE(parseISO8601(bad)) << bad;
}

}  // namespace
}  // namespace qm
