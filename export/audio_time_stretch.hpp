#pragma once
// Pitch-preserving speed change of interleaved float sound by waveform-similarity
// overlap-add: windows of the input are taken at the speed's pace, each nudged within a
// small tolerance to line up with the natural continuation of the previous one, and
// cross-faded at a fixed output hop. Streaming: push input, pull output.
#include <cstddef>
#include <vector>

namespace qm {

class AudioTimeStretch {
public:
    // `speed` > 1 shortens (plays faster), < 1 lengthens; the pitch stays. `channels` >= 1.
    AudioTimeStretch(int channels, double speed, int windowFrames = 1024, int toleranceFrames = 256);

    int channels() const { return channels_; }
    double speed() const { return speed_; }

    // Appends `frames` interleaved frames of input.
    void push(const float* samples, std::size_t frames);
    // Marks the end of the input; the remaining output becomes available (silence past the end).
    void finish();
    bool isFinished() const { return finished_; }

    // Frames of output that can be pulled now.
    std::size_t available() const { return ready_; }
    // Copies up to `frames` frames of output; returns how many were copied.
    std::size_t pull(float* out, std::size_t frames);

    // Whether more input is needed before more output can be produced.
    bool needsInput() const { return !finished_ && ready_ == 0; }

private:
    void produce();
    bool canMakeFrame() const;
    void makeFrame();
    long long bestOffset(long long nominal) const;
    float at(long long index, int channel) const;
    // The channels of `count` frames from `from` added up, as the search compares them.
    void channelSums(long long from, std::size_t count, std::vector<float>& into) const;
    void dropConsumedInput();

    int channels_;
    double speed_;
    int window_;
    int hop_;
    int tolerance_;
    bool finished_ = false;

    std::vector<float> window_weights_;

    // Input, as absolute frame positions; `input_` begins at `inputBase_`.
    std::vector<float> input_;
    long long inputBase_ = 0;
    long long inputFrames_ = 0;  // total pushed

    // Output accumulator: `acc_` begins at absolute output frame `accBase_`; the first
    // `ready_` frames are final and may be pulled.
    std::vector<float> acc_;
    long long accBase_ = 0;
    std::size_t ready_ = 0;

    // The search's working memory, kept between windows.
    mutable std::vector<float> candidates_, continuation_;
    mutable std::vector<double> scores_, pairs_;

    long long frameIndex_ = 0;    // next synthesis frame
    long long previousPos_ = -1;  // input position of the previous frame
};

}  // namespace qm
