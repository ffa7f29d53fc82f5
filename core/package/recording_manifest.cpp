#include "core/package/recording_manifest.hpp"

#include <chrono>
#include <utility>

namespace qm {

RecordingManifest::RecordingManifest(State state_, double duration_, Source source_, Tracks tracks_, Input input_)
    : createdAt(std::chrono::system_clock::now()),
      state(state_),
      duration(duration_),
      source(std::move(source_)),
      tracks(std::move(tracks_)),
      input(std::move(input_)) {}

// ---- Source ----------------------------------------------------------------------------

Json JsonCodec<RecordingManifest::Source>::encode(const RecordingManifest::Source& v) {
    return JsonWriter()
        .set("kind", v.kind)
        .set("displayID", v.displayID)
        .set("windowID", v.windowID)
        .set("windowTitle", v.windowTitle)
        .set("appName", v.appName)
        .set("pointSize", v.pointSize)
        .set("pixelSize", v.pixelSize)
        .set("scaleFactor", v.scaleFactor)
        .set("globalOrigin", v.globalOrigin)
        .take();
}

RecordingManifest::Source JsonCodec<RecordingManifest::Source>::decode(const Json& j) {
    JsonReader r(j, "The recorded source");
    RecordingManifest::Source s;
    s.kind = r.required<RecordingManifest::SourceKind>("kind");
    s.displayID = r.optional<std::uint32_t>("displayID");
    s.windowID = r.optional<std::uint32_t>("windowID");
    s.windowTitle = r.optional<std::string>("windowTitle");
    s.appName = r.optional<std::string>("appName");
    s.pointSize = r.required<Size2>("pointSize");
    s.pixelSize = r.required<Size2>("pixelSize");
    s.scaleFactor = r.required<double>("scaleFactor");
    s.globalOrigin = r.required<Point2>("globalOrigin");
    return s;
}

// ---- Tracks ----------------------------------------------------------------------------

Json JsonCodec<RecordingManifest::VideoTrack>::encode(const RecordingManifest::VideoTrack& v) {
    return JsonWriter()
        .set("file", v.file)
        .set("fps", v.fps)
        .set("codec", v.codec)
        .set("deviceName", v.deviceName)
        .set("width", v.width)
        .set("height", v.height)
        .take();
}

RecordingManifest::VideoTrack JsonCodec<RecordingManifest::VideoTrack>::decode(const Json& j) {
    JsonReader r(j, "A video track");
    RecordingManifest::VideoTrack t;
    t.file = r.required<std::string>("file");
    t.fps = r.optional<std::int64_t>("fps");
    t.codec = r.optional<std::string>("codec");
    t.deviceName = r.optional<std::string>("deviceName");
    t.width = r.optional<std::int64_t>("width");
    t.height = r.optional<std::int64_t>("height");
    return t;
}

Json JsonCodec<RecordingManifest::AudioTrack>::encode(const RecordingManifest::AudioTrack& v) {
    return JsonWriter()
        .set("file", v.file)
        .set("deviceName", v.deviceName)
        .set("channels", v.channels)
        .set("sampleRate", v.sampleRate)
        .take();
}

RecordingManifest::AudioTrack JsonCodec<RecordingManifest::AudioTrack>::decode(const Json& j) {
    JsonReader r(j, "An audio track");
    RecordingManifest::AudioTrack t;
    t.file = r.required<std::string>("file");
    t.deviceName = r.optional<std::string>("deviceName");
    t.channels = r.optional<std::int64_t>("channels");
    t.sampleRate = r.optional<std::int64_t>("sampleRate");
    return t;
}

Json JsonCodec<RecordingManifest::Tracks>::encode(const RecordingManifest::Tracks& v) {
    return JsonWriter()
        .set("screen", v.screen)
        .set("camera", v.camera)
        .set("mic", v.mic)
        .set("system", v.system)
        .take();
}

RecordingManifest::Tracks JsonCodec<RecordingManifest::Tracks>::decode(const Json& j) {
    JsonReader r(j, "The track list");
    RecordingManifest::Tracks t;
    t.screen = r.optional<RecordingManifest::VideoTrack>("screen");
    t.camera = r.optional<RecordingManifest::VideoTrack>("camera");
    t.mic = r.optional<RecordingManifest::AudioTrack>("mic");
    t.system = r.optional<RecordingManifest::AudioTrack>("system");
    return t;
}

// ---- Input and pauses ------------------------------------------------------------------

Json JsonCodec<RecordingManifest::Input>::encode(const RecordingManifest::Input& v) {
    return JsonWriter()
        .set("cursorLog", v.cursorLog)
        .set("keyLog", v.keyLog)
        .set("keystrokesCaptured", v.keystrokesCaptured)
        .take();
}

RecordingManifest::Input JsonCodec<RecordingManifest::Input>::decode(const Json& j) {
    JsonReader r(j, "The input log list");
    RecordingManifest::Input in;
    in.cursorLog = r.optional<std::string>("cursorLog");
    in.keyLog = r.optional<std::string>("keyLog");
    in.keystrokesCaptured = r.required<bool>("keystrokesCaptured");
    return in;
}

Json JsonCodec<RecordingManifest::Pause>::encode(const RecordingManifest::Pause& v) {
    return JsonWriter().set("at", v.at).set("hostDuration", v.hostDuration).take();
}

RecordingManifest::Pause JsonCodec<RecordingManifest::Pause>::decode(const Json& j) {
    JsonReader r(j, "A pause");
    RecordingManifest::Pause p;
    p.at = r.required<double>("at");
    p.hostDuration = r.required<double>("hostDuration");
    return p;
}

// ---- Manifest --------------------------------------------------------------------------

Json JsonCodec<RecordingManifest>::encode(const RecordingManifest& v) {
    return JsonWriter()
        .set("formatVersion", v.formatVersion)
        .set("appVersion", v.appVersion)
        .set("createdAt", v.createdAt)
        .set("state", v.state)
        .set("duration", v.duration)
        .set("source", v.source)
        .set("tracks", v.tracks)
        .set("input", v.input)
        .set("pauses", v.pauses)
        .take();
}

RecordingManifest JsonCodec<RecordingManifest>::decode(const Json& j) {
    JsonReader r(j, "The recording manifest");
    RecordingManifest m;
    m.formatVersion = r.required<std::int64_t>("formatVersion");
    m.appVersion = r.required<std::string>("appVersion");
    m.createdAt = r.required<Date>("createdAt");
    m.state = r.required<RecordingManifest::State>("state");
    m.duration = r.required<double>("duration");
    m.source = r.required<RecordingManifest::Source>("source");
    m.tracks = r.required<RecordingManifest::Tracks>("tracks");
    m.input = r.required<RecordingManifest::Input>("input");
    m.pauses = r.required<std::vector<RecordingManifest::Pause>>("pauses");
    return m;
}

}  // namespace qm
