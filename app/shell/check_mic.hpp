#pragma once
// "--check-mic": records the selected microphone for a few seconds through the same session
// and track writer a take uses, and prints when each buffer arrived, how late it was, whether
// the buffers' times leave holes and what the writer made of them. "--with-camera [WIDTH]"
// also runs the selected camera and counts its frames; "--no-mic" prepares everything but
// never starts the microphone.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm {

class CameraSystem;
class SoundServer;

// Receives each output line without its newline; the default writes it to standard output.
using CheckPrinter = std::function<void(const std::string& line)>;
CheckPrinter standardOutputPrinter();

// One microphone buffer as it arrived: seconds since the check began, seconds between its
// first sample and its arrival, and its number of samples.
struct MicArrival {
    double arrived = 0;
    double lag = 0;
    std::int64_t samples = 0;
};

// One microphone buffer on the host clock: its first sample's time in seconds and its samples.
struct MicTiming {
    double start = 0;
    std::int64_t samples = 0;
};

struct MicGaps {
    int holes = 0;
    double missing = 0;  // seconds
    double span = 0;     // seconds the buffers cover, first start to last end
};

inline constexpr double micCheckSampleRate = 48000;
inline constexpr double micGapThreshold = 0.005;

// Holes between consecutive buffers: a buffer starting more than 5 ms after the previous one
// ended is a hole; shorter gaps and overlaps are not.
MicGaps micGaps(const std::vector<MicTiming>& timings);

// The entries listed as buffer lines: the first three followed by the last two (so short
// lists repeat entries).
std::vector<MicArrival> listedMicBuffers(const std::vector<MicArrival>& arrivals);

// The "--with-camera" value as a preferred camera width: a whole decimal 32-bit number with
// an optional sign and nothing else; none otherwise.
std::optional<std::int32_t> parseCameraWidth(const std::string& text);

struct MicCheckEnvironment {
    std::optional<std::string> micID;     // the selected microphone
    std::optional<std::string> cameraID;  // the selected camera
    std::vector<std::string> arguments;   // the process's arguments
    std::shared_ptr<SoundServer> sound;   // null when no sound server answers
    std::string soundError;               // why, when it did not
    std::shared_ptr<CameraSystem> cameras;
    std::filesystem::path temporaryFolder;
    double windowSeconds = 5;
    // Waits the capture window out.
    std::function<void(double seconds)> sleep;
};

// The environment of this computer: the stored settings, the sound server, the cameras and
// the temporary folder.
MicCheckEnvironment systemMicCheckEnvironment(const std::vector<std::string>& arguments);

// Runs the check and prints its lines; answers the exit status (0).
int runMicrophoneCheck(const MicCheckEnvironment& environment, const CheckPrinter& print);

}  // namespace qm
