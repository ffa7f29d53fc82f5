#pragma once
// What a package's raw recording is: who wrote it, how far the take got, how long it is,
// what was captured, which media files and input logs exist and where the user paused.
// Stored as recording/manifest.json, the strictest file of a package: every top-level key
// is required and any fault makes the whole manifest unreadable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

struct RecordingManifest {
    enum class State { recording, finished, recovered, imported };
    enum class SourceKind { display, window, area, device, imported, demo };

    struct Source {
        SourceKind kind = SourceKind::display;
        std::optional<std::uint32_t> displayID;
        std::optional<std::uint32_t> windowID;
        std::optional<std::string> windowTitle;
        std::optional<std::string> appName;
        Size2 pointSize;
        Size2 pixelSize;
        double scaleFactor = 1;
        Point2 globalOrigin;

        friend bool operator==(const Source&, const Source&) = default;
    };

    struct VideoTrack {
        std::string file;
        std::optional<std::int64_t> fps;
        std::optional<std::string> codec;
        std::optional<std::string> deviceName;
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;

        friend bool operator==(const VideoTrack&, const VideoTrack&) = default;
    };

    struct AudioTrack {
        std::string file;
        std::optional<std::string> deviceName;
        std::optional<std::int64_t> channels;
        std::optional<std::int64_t> sampleRate;

        friend bool operator==(const AudioTrack&, const AudioTrack&) = default;
    };

    // A missing track means nothing of that kind was recorded.
    struct Tracks {
        std::optional<VideoTrack> screen;
        std::optional<VideoTrack> camera;
        std::optional<AudioTrack> mic;
        std::optional<AudioTrack> system;

        friend bool operator==(const Tracks&, const Tracks&) = default;
    };

    // File names of the captured logs inside recording/. The package reads the logs under
    // their fixed names; these record what the take captured.
    struct Input {
        std::optional<std::string> cursorLog;
        std::optional<std::string> keyLog;
        bool keystrokesCaptured = false;

        friend bool operator==(const Input&, const Input&) = default;
    };

    struct Pause {
        double at = 0;            // recording time at which the pause began
        double hostDuration = 0;  // how long it lasted on the host clock

        friend bool operator==(const Pause&, const Pause&) = default;
    };

    std::int64_t formatVersion = 1;
    std::string appVersion = "1.0.0";
    Date createdAt;
    State state = State::recording;
    double duration = 0;
    Source source;
    Tracks tracks;
    Input input;
    std::vector<Pause> pauses;

    // A fresh manifest of this format and application version, created now, without pauses.
    RecordingManifest(State state, double duration, Source source, Tracks tracks, Input input);
    // An empty value for decoding; every field is overwritten by the reader.
    RecordingManifest() = default;

    // True when a cursor log was captured, whatever its name and whether the file exists.
    bool hasCursorData() const { return input.cursorLog.has_value(); }

    friend bool operator==(const RecordingManifest&, const RecordingManifest&) = default;
};

template <>
struct EnumStrings<RecordingManifest::State> {
    static constexpr std::array<std::pair<RecordingManifest::State, std::string_view>, 4> names{{
        {RecordingManifest::State::recording, "recording"},
        {RecordingManifest::State::finished, "finished"},
        {RecordingManifest::State::recovered, "recovered"},
        {RecordingManifest::State::imported, "imported"},
    }};
};

template <>
struct EnumStrings<RecordingManifest::SourceKind> {
    static constexpr std::array<std::pair<RecordingManifest::SourceKind, std::string_view>, 6> names{{
        {RecordingManifest::SourceKind::display, "display"},
        {RecordingManifest::SourceKind::window, "window"},
        {RecordingManifest::SourceKind::area, "area"},
        {RecordingManifest::SourceKind::device, "device"},
        {RecordingManifest::SourceKind::imported, "imported"},
        {RecordingManifest::SourceKind::demo, "demo"},
    }};
};

template <>
struct JsonCodec<RecordingManifest::Source> {
    static Json encode(const RecordingManifest::Source& v);
    static RecordingManifest::Source decode(const Json& j);
};
template <>
struct JsonCodec<RecordingManifest::VideoTrack> {
    static Json encode(const RecordingManifest::VideoTrack& v);
    static RecordingManifest::VideoTrack decode(const Json& j);
};
template <>
struct JsonCodec<RecordingManifest::AudioTrack> {
    static Json encode(const RecordingManifest::AudioTrack& v);
    static RecordingManifest::AudioTrack decode(const Json& j);
};
template <>
struct JsonCodec<RecordingManifest::Tracks> {
    static Json encode(const RecordingManifest::Tracks& v);
    static RecordingManifest::Tracks decode(const Json& j);
};
template <>
struct JsonCodec<RecordingManifest::Input> {
    static Json encode(const RecordingManifest::Input& v);
    static RecordingManifest::Input decode(const Json& j);
};
template <>
struct JsonCodec<RecordingManifest::Pause> {
    static Json encode(const RecordingManifest::Pause& v);
    static RecordingManifest::Pause decode(const Json& j);
};
// Throws DecodeError when any required key is missing, null or of the wrong type, or when
// an optional key holds a value of the wrong type. Unknown keys are ignored.
template <>
struct JsonCodec<RecordingManifest> {
    static Json encode(const RecordingManifest& v);
    static RecordingManifest decode(const Json& j);
};

}  // namespace qm
