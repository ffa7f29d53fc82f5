#include "platform/playback/sound_output.hpp"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace qm {

namespace {

class PulseOutput : public SoundOutput {
public:
    PulseOutput(pa_simple* stream, int channels) : stream_(stream), channels_(channels) {}
    ~PulseOutput() override { pa_simple_free(stream_); }
    bool write(const float* frames, std::size_t count) override {
        int error = 0;
        return pa_simple_write(stream_, frames, count * channels_ * sizeof(float), &error) == 0;
    }
    void flush() override {
        int error = 0;
        pa_simple_flush(stream_, &error);
    }
    double latency() const override {
        int error = 0;
        const pa_usec_t usec = pa_simple_get_latency(stream_, &error);
        return error == 0 ? static_cast<double>(usec) / 1e6 : 0.0;
    }

private:
    pa_simple* stream_;
    int channels_;
};

}  // namespace

std::unique_ptr<SoundOutput> openSoundOutput(const std::string& name, int rate, int channels) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = static_cast<uint32_t>(rate);
    spec.channels = static_cast<uint8_t>(channels);
    // About 0.1 s queued: short enough that a pause or a seek is heard at once.
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = static_cast<uint32_t>(rate / 10 * channels * sizeof(float));
    buffer.prebuf = static_cast<uint32_t>(-1);
    buffer.minreq = static_cast<uint32_t>(-1);
    buffer.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, name.c_str(), PA_STREAM_PLAYBACK, nullptr, "Preview", &spec, nullptr,
                                      &buffer, &error);
    if (stream == nullptr) return nullptr;
    return std::make_unique<PulseOutput>(stream, channels);
}

}  // namespace qm
