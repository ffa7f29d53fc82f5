#include "core/story/destinations.hpp"

#include <gtest/gtest.h>

#include "test_builders.hpp"

namespace qm {
namespace {

Project project(double duration) { return Project("Demo", duration); }

Transcript oneWord(bool deleted) {
    Transcript t;
    TranscriptWord w;
    w.text = "hi";
    w.isDeleted = deleted;
    t.words = {w};
    return t;
}

TEST(Destination, PickerTexts) {
    const struct {
        Destination d;
        const char* title;
        const char* subtitle;
        const char* symbol;
        bool description;
    } rows[] = {
        {Destination::custom, "Custom", "Your own settings", "slider.horizontal.3", false},
        {Destination::readmeGIF, "README GIF", "Loops, 720 px, 12 fps", "doc.richtext", false},
        {Destination::slack, "Slack clip", "1080p, 30 fps, small file", "bubble.left.and.bubble.right", false},
        {Destination::socialVertical, "Vertical social", "9:16, captions burned in", "iphone", false},
        {Destination::youtube4K, "YouTube 4K", "4K, 60 fps, chapters", "play.rectangle", true},
        {Destination::docs, "Docs video", "1080p, 30 fps, no sound", "book", false},
    };
    ASSERT_EQ(allCases<Destination>().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(allCases<Destination>()[i], r.d);
        EXPECT_EQ(title(r.d), r.title);
        EXPECT_EQ(subtitle(r.d), r.subtitle);
        EXPECT_EQ(symbol(r.d), r.symbol);
        EXPECT_EQ(writesDescription(r.d), r.description);
    }
}

TEST(Destination, SettingsKeepWhatThePresetDoesNotSet) {
    ExportSettings base;
    base.format = ExportFormat::gif;
    base.resolution = ExportResolution::p1440;
    base.fps = 24;
    base.quality = ExportQuality::maximum;
    base.codec = ExportCodec::hevc;
    base.gifLongSide = 333;
    base.gifFPS = 7;
    base.includeAudio = false;
    base.embedChapters = false;
    base.destination = Destination::docs;

    ExportSettings custom = base;
    custom.destination = Destination::custom;
    EXPECT_EQ(settingsFrom(Destination::custom, base), custom);

    ExportSettings gif = base;
    gif.gifLongSide = 720;
    gif.gifFPS = 12;
    gif.includeAudio = false;
    gif.destination = Destination::readmeGIF;
    EXPECT_EQ(settingsFrom(Destination::readmeGIF, base), gif);

    const struct {
        Destination d;
        ExportResolution resolution;
        std::int64_t fps;
        ExportQuality quality;
        ExportCodec codec;
        bool audio;
        bool chapters;
    } videos[] = {
        {Destination::slack, ExportResolution::p1080, 30, ExportQuality::medium, ExportCodec::h264, true, false},
        {Destination::socialVertical, ExportResolution::p1080, 30, ExportQuality::high, ExportCodec::h264, true, false},
        {Destination::youtube4K, ExportResolution::p2160, 60, ExportQuality::high, ExportCodec::hevc, true, true},
        {Destination::docs, ExportResolution::p1080, 30, ExportQuality::medium, ExportCodec::h264, false, false},
    };
    for (const auto& v : videos) {
        ExportSettings want = base;
        want.format = ExportFormat::mp4;
        want.resolution = v.resolution;
        want.fps = v.fps;
        want.quality = v.quality;
        want.codec = v.codec;
        want.includeAudio = v.audio;
        want.embedChapters = v.chapters;
        want.destination = v.d;
        EXPECT_EQ(settingsFrom(v.d, base), want) << toString(v.d);
    }
}

TEST(Destination, PrepareAdjustsOnlyTheExportedCopy) {
    Project p = project(60);
    p.captions.size = 2.0;
    p.captions.maxWordsPerLine = 8;
    p.captions.style = CaptionStyle::plain;
    p.brand.introEnabled = true;
    p.brand.outroEnabled = true;

    Project vertical = p;
    vertical.look.aspect = AspectMode::vertical;
    EXPECT_EQ(prepare(Destination::socialVertical, p), vertical);  // no transcript: aspect only

    p.transcript = oneWord(true);  // a deleted word still counts
    const Project social = prepare(Destination::socialVertical, p);
    EXPECT_TRUE(social.captions.enabled);
    EXPECT_EQ(social.captions.style, CaptionStyle::pill);
    EXPECT_EQ(social.captions.size, 2.0);
    EXPECT_EQ(social.captions.maxWordsPerLine, 5);
    p.captions.size = 1.0;
    p.captions.maxWordsPerLine = 3;
    EXPECT_EQ(prepare(Destination::socialVertical, p).captions.size, 1.4);
    EXPECT_EQ(prepare(Destination::socialVertical, p).captions.maxWordsPerLine, 3);

    const Project gif = prepare(Destination::readmeGIF, p);
    EXPECT_FALSE(gif.brand.introEnabled);
    EXPECT_FALSE(gif.brand.outroEnabled);
    EXPECT_TRUE(gif.captions.enabled);
    EXPECT_EQ(gif.look.aspect, p.look.aspect);

    EXPECT_EQ(prepare(Destination::youtube4K, p).look.aspect, AspectMode::wide);
    for (Destination d : {Destination::custom, Destination::slack, Destination::docs}) EXPECT_EQ(prepare(d, p), p);
}

TEST(Destination, NotesWarnAboutWhatThePresetCannotDo) {
    Project p = project(30);
    EXPECT_TRUE(notesFor(Destination::readmeGIF, p).empty());
    p.clips = {clip(0, 30.1)};
    EXPECT_EQ(notesFor(Destination::readmeGIF, p),
              std::vector<std::string>{"GIFs over 30 seconds get large. Trim or tighten first."});
    p.clips = {clip(0, 40, 2)};  // 20 s of output
    EXPECT_TRUE(notesFor(Destination::readmeGIF, p).empty());

    EXPECT_EQ(notesFor(Destination::youtube4K, p),
              std::vector<std::string>{"Add chapters (Publish tab) to write them into the video."});
    p.chapters = {Chapter{Uuid::random(), 0, "Start"}};
    EXPECT_TRUE(notesFor(Destination::youtube4K, p).empty());

    EXPECT_EQ(notesFor(Destination::socialVertical, p), std::vector<std::string>{"Transcribe first to burn in captions."});
    p.transcript = Transcript{};
    EXPECT_EQ(notesFor(Destination::socialVertical, p),
              std::vector<std::string>{"No speech was found in the microphone track, so no captions are burned in."});
    p.transcript = oneWord(false);
    EXPECT_TRUE(notesFor(Destination::socialVertical, p).empty());
    for (Destination d : {Destination::custom, Destination::slack, Destination::docs}) EXPECT_TRUE(notesFor(d, p).empty());
}

TEST(PublishingText, DescriptionForADestination) {
    Project p = project(200);
    EXPECT_EQ(PublishingText::youtubeDescription(p), "Demo\n");

    p.publishing.title = "Setting up the editor";
    p.publishing.summary = "How to get started.";
    p.chapters = {Chapter{Uuid::random(), 95, "Demo"}, Chapter{Uuid::random(), 0, "Setup"}};
    EXPECT_EQ(PublishingText::youtubeDescription(p),
              "Setting up the editor\n\nHow to get started.\n\nChapters\n0:00 Setup\n1:35 Demo\n");

    p.publishing.summary.clear();
    p.publishing.title = " Spaced ";  // used as stored
    p.chapters.clear();
    EXPECT_EQ(PublishingText::youtubeDescription(p), " Spaced \n");
}

}  // namespace
}  // namespace qm
