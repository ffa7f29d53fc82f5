#include "core/model/project_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace qm {
namespace {

const char* kSmallest = R"({"sourceDuration":10,"clips":[]})";

Json smallestWith(const char* key, Json value) {
    Json json = parseJsonText(kSmallest);
    json[key] = std::move(value);
    return json;
}

bool mentions(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

Project fullProject() {
    Project p("Full", 30);
    p.formatVersion = 3;
    p.clips = {Clip{.sourceStart = 0, .sourceEnd = 10, .speed = 2}, Clip{.sourceStart = 12, .sourceEnd = 30}};
    p.zooms = {ZoomSegment{.start = 1, .end = 3, .note = "why", .elementRect = Rect2{0.1, 0.1, 0.2, 0.2}}};
    p.layouts = {LayoutSegment{.start = 0, .end = 5, .layout = CameraLayout::fullscreen, .splitCameraFraction = 0.35}};
    MaskSegment m{.start = 2, .end = 4, .kind = MaskKind::solid};
    m.regions = {MaskRegion({{2, Rect2::unit}, {3, {0.1, 0.1, 0.5, 0.5}}}, "card")};
    p.masks = {m};
    p.look.padding = 0.1;
    p.look.background.imagePath = "/tmp/picture.png";
    p.transcript = Transcript{"pocketsphinx", "en-US", {{Uuid::random(), "hello", 0.5, 0.9, 0.75, false}}};
    p.hiddenFlags = {4.5, 1.25};
    p.callouts = {CalloutSegment{.start = 5, .end = 6, .kind = CalloutKind::box, .color = RGBA{1, 0, 0, 1}}};
    p.brand.watermarkPath = "/tmp/mark.png";
    p.brand.introEnabled = true;
    p.chapters = {Chapter{Uuid::random(), 0, "Start"}, Chapter{Uuid::random(), 12, "Middle"}};
    p.publishing = {"Title", "Summary", 7.5};
    p.isKept = true;
    return p;
}

TEST(ProjectFile, SmallestDocumentReadsWithEveryDefault) {
    const ProjectReading reading = readProjectText(kSmallest);
    const Project& p = reading.project;
    EXPECT_TRUE(reading.report.empty());
    EXPECT_EQ(p.formatVersion, 1);
    EXPECT_EQ(p.name, "Untitled");
    EXPECT_EQ(p.sourceDuration, 10);
    EXPECT_TRUE(p.clips.empty());
    EXPECT_TRUE(p.zooms.empty() && p.layouts.empty() && p.masks.empty() && p.callouts.empty());
    EXPECT_TRUE(p.chapters.empty() && p.hiddenFlags.empty());
    EXPECT_EQ(p.look, LookSettings{});
    EXPECT_EQ(p.look.background.wallpaperID, "builtin:aurora");
    EXPECT_EQ(p.audio, AudioSettings{});
    EXPECT_EQ(p.captions, CaptionSettings{});
    EXPECT_EQ(p.keystrokes, KeystrokeSettings{});
    EXPECT_EQ(p.exportDefaults, ExportSettings{});
    EXPECT_EQ(p.brand, BrandSettings{});
    EXPECT_EQ(p.brand.outroTitle, "Thanks for watching");
    EXPECT_EQ(p.publishing, PublishingInfo{});
    EXPECT_EQ(p.transcript, std::nullopt);
    EXPECT_FALSE(p.isKept);

    Project normalized = p;
    normalized.normalize();
    ASSERT_EQ(normalized.clips.size(), 1u);
    EXPECT_EQ(normalized.clips[0].sourceRange(), (TimeRange{0, 10}));
}

TEST(ProjectFile, RequiredKeysFailTheWholeReadNamingTheFirst) {
    const struct {
        const char* text;
        const char* named;
    } cases[] = {
        {R"({"clips":[]})", "sourceDuration"},
        {R"({"name":"x"})", "sourceDuration"},
        {R"({"sourceDuration":null,"clips":[]})", "sourceDuration"},
        {R"({"sourceDuration":"10","clips":[]})", "sourceDuration"},
        {R"({"sourceDuration":10})", "clips"},
        {R"({"sourceDuration":10,"clips":{}})", "clips"},
        {R"({"sourceDuration":10,"clips":[{"sourceStart":0,"sourceEnd":5},{"sourceStart":5}]})", "sourceEnd"},
    };
    for (const auto& c : cases) {
        try {
            readProjectText(c.text);
            ADD_FAILURE() << "read " << c.text;
        } catch (const DecodeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
    for (const char* bad : {"[]", "5", "{nope", "", R"({"sourceDuration":1e400,"clips":[]})"})
        EXPECT_THROW(readProjectText(bad), DecodeError) << bad;
}

TEST(ProjectFile, UnreadableKeysFallBackWholeAndAreReported) {
    const struct {
        const char* key;
        Json value;
        const char* reported;
    } cases[] = {
        {"look", 5, "look"},
        {"look", Json::array(), "look"},
        {"zooms", Json::parse(R"([{"start":1,"end":2},{"end":4}])"), "zooms"},
        {"name", Json(), nullptr},  // null is absence, nothing is lost
        {"formatVersion", 1.5, "formatVersion"},
        {"formatVersion", "2", "formatVersion"},
        {"isKept", "yes", "isKept"},
        {"hiddenFlags", 3, "hiddenFlags"},
        {"transcript", Json(), nullptr},
        {"transcript", Json::parse(R"({"engine":"e","language":"en","words":[{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","text":"a","start":0,"end":1,"confidence":0.5}]})"), "transcript"},
        {"chapters", Json::parse(R"([{"start":1,"title":"no id"}])"), "chapters"},
        {"layouts", Json::parse(R"([{"start":1,"end":2,"layout":"split"}])"), "layouts"},
        {"publishing", "text", "publishing"},
        {"exportDefaults", true, "exportDefaults"},
    };
    const Project defaults = readProjectText(kSmallest).project;
    for (const auto& c : cases) {
        const ProjectReading reading = readProject(smallestWith(c.key, c.value));
        Project expected = defaults;
        expected.clips = reading.project.clips;
        EXPECT_EQ(reading.project, expected) << c.key << " " << c.value.dump();
        if (c.reported) {
            EXPECT_EQ(reading.report.fallbacks, std::vector<std::string>{c.reported}) << c.key;
        } else {
            EXPECT_TRUE(reading.report.empty()) << c.key;
        }
    }
    EXPECT_EQ(readProject(smallestWith("name", "")).project.name, "");
    EXPECT_EQ(readProject(smallestWith("formatVersion", 99)).project.formatVersion, 99);
}

TEST(ProjectFile, ABadKeyInsideAGroupKeepsItsSiblings) {
    Json json = smallestWith("look", Json::parse(R"({"padding":"wide","cornerRadius":0.05})"));
    json["brand"] = Json::parse(R"({"font":"Serif","introTitle":"Hi"})");
    const ProjectReading reading = readProject(json);
    EXPECT_EQ(reading.project.look.padding, LookSettings{}.padding);
    EXPECT_EQ(reading.project.look.cornerRadius, 0.05);
    EXPECT_EQ(reading.project.brand.font, BrandSettings{}.font);
    EXPECT_EQ(reading.project.brand.introTitle, "Hi");
    EXPECT_TRUE(mentions(reading.report.fallbacks, "look.padding"));
    EXPECT_TRUE(mentions(reading.report.fallbacks, "brand.font"));
}

TEST(ProjectFile, UnknownKeysAreReportedAndNotWrittenBack) {
    Json json = parseJsonText(R"({"sourceDuration":10,"clips":[{"sourceStart":0,"sourceEnd":1,"tint":"red"}]})");
    json["futureFeature"] = {{"on", true}};
    const ProjectReading reading = readProject(json);
    EXPECT_TRUE(reading.lostSomething());
    EXPECT_TRUE(mentions(reading.report.unknownKeys, "futureFeature"));
    EXPECT_TRUE(mentions(reading.report.unknownKeys, "clips[0].tint"));
    const std::string text = writeProjectText(reading.project);
    EXPECT_EQ(text.find("futureFeature"), std::string::npos);
    EXPECT_EQ(text.find("tint"), std::string::npos);
}

TEST(ProjectFile, DefaultProjectWritesSortedWithoutNullAndReadsBackEqual) {
    const Project p("Demo", 12.5);
    const std::string text = writeProjectText(p);
    EXPECT_EQ(text.find("null"), std::string::npos);
    const Json json = parseJsonText(text);
    EXPECT_EQ(json.size(), 18u);
    EXPECT_FALSE(json.contains("transcript"));
    EXPECT_TRUE(json["formatVersion"].is_number_integer());
    EXPECT_TRUE(json["isKept"].is_boolean());
    // The text lists the keys in sorted order.
    EXPECT_LT(text.find("\"audio\""), text.find("\"brand\""));
    EXPECT_LT(text.find("\"sourceDuration\""), text.find("\"zooms\""));

    const ProjectReading back = readProjectText(text);
    EXPECT_EQ(back.project, p);
    EXPECT_TRUE(back.report.empty()) << (back.report.fallbacks.empty() ? "" : back.report.fallbacks[0])
                                     << (back.report.unknownKeys.empty() ? "" : back.report.unknownKeys[0]);
}

TEST(ProjectFile, FullProjectRoundTripsWithNothingLost) {
    const Project p = fullProject();
    const ProjectReading back = readProjectText(writeProjectText(p));
    EXPECT_EQ(back.project, p);
    EXPECT_TRUE(back.report.empty());
    EXPECT_EQ(writeProjectText(back.project), writeProjectText(p));
}

TEST(ProjectFile, MissingIdentifiersAreFixedByTheNextWrite) {
    const char* text = R"({"sourceDuration":10,"clips":[{"sourceStart":0,"sourceEnd":10}]})";
    EXPECT_NE(readProjectText(text).project.clips[0].id, readProjectText(text).project.clips[0].id);
    const Project once = readProjectText(text).project;
    EXPECT_EQ(readProjectText(writeProjectText(once)).project.clips[0].id, once.clips[0].id);
}

TEST(ProjectFile, NonFiniteNumbersCannotBeWritten) {
    std::vector<void (*)(Project&)> spoilers = {
        [](Project& p) { p.sourceDuration = std::numeric_limits<double>::quiet_NaN(); },
        [](Project& p) { p.hiddenFlags = {std::numeric_limits<double>::infinity()}; },
        [](Project& p) { p.look.shadow.angle = std::numeric_limits<double>::quiet_NaN(); },
        [](Project& p) { p.masks[0].regions[0].keyframes[1].rect.x = -std::numeric_limits<double>::infinity(); },
        [](Project& p) { p.transcript->words[0].confidence = std::numeric_limits<double>::quiet_NaN(); },
        [](Project& p) { p.publishing.thumbnailTime = std::numeric_limits<double>::quiet_NaN(); },
    };
    for (std::size_t i = 0; i < spoilers.size(); ++i) {
        Project p = fullProject();
        spoilers[i](p);
        EXPECT_THROW(writeProjectText(p), EncodeError) << i;
    }
}

}  // namespace
}  // namespace qm
