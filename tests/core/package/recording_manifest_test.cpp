#include "core/package/recording_manifest.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "core/package/file_io.hpp"

namespace qm {
namespace {

using Manifest = RecordingManifest;

Manifest fullManifest() {
    Manifest::Source source{Manifest::SourceKind::window, 2u, 4294967295u, "Editor", "Notes",
                            {1440, 900}, {2880, 1800}, 2, {-1440, 0}};
    Manifest::Tracks tracks{Manifest::VideoTrack{"screen.mov", 60, "hvc1", "Display", 2880, 1800},
                            Manifest::VideoTrack{"camera.mov", 30, std::nullopt, "Webcam", std::nullopt, std::nullopt},
                            Manifest::AudioTrack{"mic.caf", "USB Mic", 1, 48000},
                            Manifest::AudioTrack{"system.caf", std::nullopt, 2, 48000}};
    Manifest m(Manifest::State::finished, 61.5, source, tracks, {"cursor.bin", "keys.ndjson", true});
    m.pauses = {{12.25, 3.5}, {40, 0.75}};
    return m;
}

Json validJson() { return encodeJson(fullManifest()); }

TEST(RecordingManifest, ConstructorWritesVersionsAndNoAbsentKeys) {
    const auto before = std::chrono::system_clock::now();
    const Manifest m(Manifest::State::recording, 0,
                     {Manifest::SourceKind::display, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                      {1440, 900}, {2880, 1800}, 2, {0, 0}},
                     {}, {std::nullopt, std::nullopt, false});
    EXPECT_GE(m.createdAt, before);
    const Json j = parseJsonText(encodeToText(m));
    EXPECT_EQ(j["formatVersion"], 1);
    EXPECT_EQ(j["appVersion"], "1.0.0");
    EXPECT_EQ(j["state"], "recording");
    EXPECT_EQ(j["pauses"], Json::array());
    EXPECT_EQ(j["tracks"], Json::object());
    EXPECT_EQ(j["input"], Json({{"keystrokesCaptured", false}}));
    EXPECT_FALSE(j["source"].contains("displayID"));
    EXPECT_FALSE(j["source"].contains("windowTitle"));
    EXPECT_FALSE(m.hasCursorData());
}

TEST(RecordingManifest, RoundTripsEveryFieldWithTheDateToTheWholeSecond) {
    Manifest m = fullManifest();
    m.createdAt += std::chrono::milliseconds(750);  // a fraction the text form cannot carry
    const Manifest back = decodeFromText<Manifest>(encodeToText(m));
    EXPECT_NE(back, m);
    EXPECT_EQ(back.createdAt, std::chrono::floor<std::chrono::seconds>(m.createdAt));
    Manifest expected = m;
    expected.createdAt = back.createdAt;
    EXPECT_EQ(back, expected);
    // Dates given with a zone offset are read as the same instant.
    Json j = validJson();
    j["createdAt"] = "2024-03-01T10:00:00+02:00";
    EXPECT_EQ(formatISO8601(decodeJson<Manifest>(j).createdAt), "2024-03-01T08:00:00Z");
}

TEST(RecordingManifest, EveryTopLevelKeyIsRequired) {
    for (const char* key : {"formatVersion", "appVersion", "createdAt", "state", "duration", "source", "tracks", "input",
                            "pauses"}) {
        Json missing = validJson();
        missing.erase(key);
        EXPECT_THROW(decodeJson<Manifest>(missing), DecodeError) << key;
        Json null = validJson();
        null[key] = nullptr;
        EXPECT_THROW(decodeJson<Manifest>(null), DecodeError) << key;
    }
    Json j = validJson();
    j["pauses"] = Json::array();
    EXPECT_TRUE(decodeJson<Manifest>(j).pauses.empty());
}

TEST(RecordingManifest, AnyFaultMakesTheWholeManifestUnreadable) {
    const struct {
        const char* pointer;
        Json value;
    } faults[] = {
        {"/state", "Recording"},
        {"/state", "paused"},
        {"/source/kind", "screen"},
        {"/source/displayID", "3"},
        {"/source/displayID", -1},
        {"/source/windowID", 4294967296ll},
        {"/source/windowTitle", 5},
        {"/source/pointSize", Json{{"width", 1}}},
        {"/createdAt", "2024-03-01T10:00:00.5Z"},
        {"/createdAt", "yesterday"},
        {"/duration", "61.5"},
        {"/tracks/screen/file", nullptr},
        {"/tracks/mic/channels", 1.5},
        {"/input/keystrokesCaptured", 1},
        {"/input/cursorLog", false},
        {"/pauses/0/hostDuration", nullptr},
        {"/formatVersion", "1"},
    };
    for (const auto& f : faults) {
        Json j = validJson();
        j[Json::json_pointer(f.pointer)] = f.value;
        EXPECT_THROW(decodeJson<Manifest>(j), DecodeError) << f.pointer << " = " << f.value.dump();
    }
}

TEST(RecordingManifest, DatesBeyondTheClockRangeAreUnreadable) {
    // Found by fuzzing: a year the nanosecond clock cannot hold overflowed while converting.
    for (const char* date : {"2424-03-01T10:00:00Z", "1500-01-01T00:00:00Z", "9999-12-31T23:59:59-23:59"}) {
        Json j = validJson();
        j["createdAt"] = date;
        EXPECT_THROW(decodeJson<Manifest>(j), DecodeError) << date;
    }
    Json j = validJson();
    j["createdAt"] = "2261-12-31T23:59:59Z";
    EXPECT_EQ(formatISO8601(decodeJson<Manifest>(j).createdAt), "2261-12-31T23:59:59Z");
    EXPECT_THROW(decodeFromText<Manifest>(readWholeFile(QM_TEST_DATA_DIR "/fuzz/manifest/created_at_year_2424.json")),
                 DecodeError);
}

TEST(RecordingManifest, OptionalValuesMayBeMissingOrNull) {
    Json j = validJson();
    j["source"]["displayID"] = nullptr;
    j["tracks"] = Json::object();
    j["input"].erase("cursorLog");
    j["formatVersion"] = 7;
    j["somethingNew"] = {1, 2};
    Manifest m = decodeJson<Manifest>(j);
    EXPECT_FALSE(m.source.displayID);
    EXPECT_EQ(m.tracks, Manifest::Tracks{});
    EXPECT_FALSE(m.hasCursorData());
    EXPECT_EQ(m.formatVersion, 7);

    j["input"]["cursorLog"] = "";
    EXPECT_TRUE(decodeJson<Manifest>(j).hasCursorData());
}

TEST(RecordingManifest, EqualityComparesPausesInOrderAndNaNNeverEqual) {
    Manifest a = fullManifest();
    Manifest b = a;
    std::swap(b.pauses[0], b.pauses[1]);
    EXPECT_NE(a, b);
    Manifest c = a;
    c.duration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(c, c);
    EXPECT_THROW(encodeToText(c), EncodeError);
}

}  // namespace
}  // namespace qm
