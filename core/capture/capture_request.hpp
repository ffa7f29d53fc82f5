#pragma once
// What one take records and how: the target, the sound sources, and the options the
// coordinator copies from the settings store when the recording is prepared.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "core/model/geometry.hpp"
// SystemAudioChoice, the sound recorded besides the microphone, is the settings' own type.
#include "core/settings/app_settings.hpp"

namespace qm {

struct CaptureTarget {
    struct Display {
        std::uint32_t displayID = 0;
        friend bool operator==(const Display&, const Display&) = default;
    };
    struct Window {
        std::uint32_t windowID = 0;
        friend bool operator==(const Window&, const Window&) = default;
    };
    // A rectangle of one display, in points relative to the display's top-left corner.
    struct Area {
        std::uint32_t displayID = 0;
        Rect2 rect;
        friend bool operator==(const Area&, const Area&) = default;
    };
    // A connected phone or tablet, by its unique identifier.
    struct Device {
        std::string deviceID;
        friend bool operator==(const Device&, const Device&) = default;
    };

    std::variant<Display, Window, Area, Device> value;

    static CaptureTarget display(std::uint32_t id) { return {Display{id}}; }
    static CaptureTarget window(std::uint32_t id) { return {Window{id}}; }
    static CaptureTarget area(std::uint32_t displayID, Rect2 rect) { return {Area{displayID, rect}}; }
    static CaptureTarget device(std::string id) { return {Device{std::move(id)}}; }

    bool isDevice() const { return std::holds_alternative<Device>(value); }

    friend bool operator==(const CaptureTarget&, const CaptureTarget&) = default;
};

struct CaptureRequest {
    CaptureTarget target = CaptureTarget::display(0);
    std::optional<std::string> cameraID;
    std::optional<std::string> micID;
    SystemAudioChoice systemAudio;
    bool hideDesktopIcons = false;
    int frameRate = 60;  // not used for device targets
    bool preferHEVC = false;
    bool captureKeystrokes = false;
    bool logOnlyShortcuts = false;
    bool captureElements = false;
    bool showOwnWindows = false;

    // A device target always records the device's own sound and ignores the frame rate and
    // codec preference; these answer what the take actually uses.
    bool recordsSystemAudio() const { return target.isDevice() || systemAudio.kind != SystemAudioChoice::Kind::off; }
    int effectiveFrameRate() const { return target.isDevice() ? 60 : frameRate; }

    friend bool operator==(const CaptureRequest&, const CaptureRequest&) = default;
};

}  // namespace qm
