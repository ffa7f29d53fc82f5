#pragma once
// What the sample project is made of: its length, the screen video's size and rate, and
// which of the optional tracks and logs it holds.
namespace qm {

struct DemoProjectOptions {
    double duration = 14.0;  // seconds of every track and of the recording
    int width = 1600;        // screen video pixels
    int height = 1000;
    int fps = 30;            // screen video frame rate
    bool includeCamera = true;
    bool includeMic = true;
    bool includeSystemAudio = true;
    bool includeKeystrokes = true;

    friend bool operator==(const DemoProjectOptions&, const DemoProjectOptions&) = default;
};

// Throws DemoOptionsError unless the options can make a package: a duration from 0 to one
// hour, even sizes from 2 to 8192 pixels and a rate from 1 to 240 frames a second.
void validateDemoOptions(const DemoProjectOptions& options);

}  // namespace qm
