#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/capture/capture_error.hpp"
#include "core/model/log.hpp"
#include "platform/audio/sound_server.hpp"

namespace qm {

namespace {

constexpr int sampleRate = 48000;

std::string property(const pa_proplist* props, const char* key) {
    const char* value = props ? pa_proplist_gets(props, key) : nullptr;
    return value ? value : "";
}

// Holds the main loop's lock for a scope.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

class PulseStream : public AudioStream {
public:
    // `monitor`: the stream records what an output plays, whose latency figure is the time
    // until the sound is heard, not the age of what is read.
    PulseStream(pa_threaded_mainloop* loop, pa_context* context, int channels, bool monitor, AudioBlockHandler handler)
        : loop_(loop), monitor_(monitor), channels_(channels), handler_(std::move(handler)) {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(sampleRate), static_cast<std::uint8_t>(channels)};
        stream_ = pa_stream_new(context, "Quillmere recording", &spec, nullptr);
        if (!stream_) throw std::runtime_error("The sound server refused a recording stream.");
        pa_stream_set_read_callback(stream_, &PulseStream::readCallback, this);
        pa_stream_set_state_callback(stream_, &PulseStream::stateCallback, this);
    }

    // Lock held.
    void connect(const char* device, std::optional<std::uint32_t> monitoredInput) {
        if (monitoredInput) pa_stream_set_monitor_stream(stream_, *monitoredInput);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr);  // server defaults, except:
        attr.fragsize = static_cast<std::uint32_t>(sampleRate / 100 * channels_ * 4);  // 10 ms blocks
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                          PA_STREAM_INTERPOLATE_TIMING);
        if (pa_stream_connect_record(stream_, device, &attr, flags) < 0)
            throw std::runtime_error(std::string("The sound server refused to record: ") +
                                     pa_strerror(pa_context_errno(pa_stream_get_context(stream_))));
    }

    ~PulseStream() override { stop(); }

    void stop() override {
        if (!stream_) return;
        // Callbacks run on the loop's thread with its lock held, so once this block has the
        // lock none is running, and after it none can start.
        LoopLock lock(loop_);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    bool hasEnded() const override { return ended_.load(); }
    std::int64_t framesDelivered() const override { return total_.load(); }

private:
    static void stateCallback(pa_stream* s, void* self) {
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) static_cast<PulseStream*>(self)->ended_ = true;
    }

    static void readCallback(pa_stream* s, size_t, void* selfPointer) {
        auto* self = static_cast<PulseStream*>(selfPointer);
        for (;;) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
            if (data) {
                const std::size_t frames = bytes / sizeof(float) / static_cast<size_t>(self->channels_);
                const std::size_t count = frames * static_cast<size_t>(self->channels_);
                const HostTime host = self->stamp(s, frames);
                self->total_ += static_cast<std::int64_t>(frames);
                if (count > 0 && self->handler_)
                    self->handler_(std::span<const float>(static_cast<const float*>(data), count), self->channels_, host);
            }
            pa_stream_drop(s);
        }
    }

    // The host time of the first of `frames` frames about to be delivered. The server's
    // latency figure wobbles from block to block, so a stream's time runs on by its sample
    // count from the first block, and is set anew only when the measured time moves more
    // than 200 ms away from it (an overrun or a hole in the stream).
    HostTime stamp(pa_stream* s, std::size_t frames) {
        HostTime measured = hostClockNow();
        pa_usec_t latency = 0;
        int negative = 0;
        if (!monitor_ && pa_stream_get_latency(s, &latency, &negative) == 0)
            measured += (negative ? 1 : -1) * static_cast<std::int64_t>(latency) * 1000;
        else
            measured -= static_cast<std::int64_t>(frames) * nanosPerSecond / sampleRate;
        const HostTime expected = anchor_ + delivered_ * nanosPerSecond / sampleRate;
        if (!anchored_ || std::llabs(measured - expected) > 200'000'000) {
            anchored_ = true;
            anchor_ = measured;
            delivered_ = 0;
        }
        const HostTime host = anchor_ + delivered_ * nanosPerSecond / sampleRate;
        delivered_ += static_cast<std::int64_t>(frames);
        return host;
    }

    pa_threaded_mainloop* loop_;
    pa_stream* stream_ = nullptr;
    bool monitor_;
    bool anchored_ = false;
    HostTime anchor_ = 0;
    std::int64_t delivered_ = 0;
    int channels_;
    AudioBlockHandler handler_;
    std::atomic<bool> ended_{false};
    std::atomic<std::int64_t> total_{0};
};

class PulseServer : public SoundServer {
public:
    PulseServer() {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) throw SoundServerUnavailable("The sound server could not be reached.");
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Quillmere");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "org.quillmere.Quillmere");
        context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Quillmere", props);
        pa_proplist_free(props);
        if (!context_) {
            pa_threaded_mainloop_free(loop_);
            throw SoundServerUnavailable("The sound server could not be reached.");
        }
        pa_context_set_state_callback(context_, &PulseServer::contextState, this);
        pa_context_set_subscribe_callback(context_, &PulseServer::subscribed, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || pa_threaded_mainloop_start(loop_) < 0) {
            const std::string reason = pa_strerror(pa_context_errno(context_));
            pa_context_unref(context_);
            pa_threaded_mainloop_free(loop_);
            throw SoundServerUnavailable("The sound server could not be reached: " + reason + ".");
        }
        std::string failure;
        {
            LoopLock lock(loop_);
            for (;;) {
                const pa_context_state_t state = pa_context_get_state(context_);
                if (state == PA_CONTEXT_READY) break;
                if (!PA_CONTEXT_IS_GOOD(state)) {
                    failure = pa_strerror(pa_context_errno(context_));
                    break;
                }
                pa_threaded_mainloop_wait(loop_);
            }
        }
        if (!failure.empty()) {
            pa_threaded_mainloop_stop(loop_);
            pa_context_unref(context_);
            pa_threaded_mainloop_free(loop_);
            throw SoundServerUnavailable("The sound server could not be reached: " + failure + ".");
        }
    }

    ~PulseServer() override {
        if (context_) {
            {
                LoopLock lock(loop_);
                pa_context_set_subscribe_callback(context_, nullptr, nullptr);
                pa_context_set_state_callback(context_, nullptr, nullptr);
                pa_context_disconnect(context_);
                pa_context_unref(context_);
            }
        }
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    std::vector<CaptureDeviceInfo> microphones() override {
        LoopLock lock(loop_);
        // Monitors of outputs are left out, except the one made the default input: someone
        // routed a sound there to be recorded as the microphone.
        const std::string defaultSource = defaultDevicesLocked().second;
        std::vector<CaptureDeviceInfo> list;
        for (auto& source : sourcesLocked(true)) {
            const bool input = !source.second;
            if (input || source.first.id == defaultSource) list.push_back(std::move(source.first));
        }
        // The default input comes first.
        std::stable_partition(list.begin(), list.end(), [&](const CaptureDeviceInfo& d) { return d.id == defaultSource; });
        return list;
    }

    std::unique_ptr<AudioStream> recordSystem(int channels, AudioBlockHandler handler) override {
        LoopLock lock(loop_);
        // The default output's monitor, named: PipeWire's PulseAudio server (what Wayland desktops
        // run) answers "@DEFAULT_MONITOR@" with silence when the default input is a monitor.
        const std::string sink = defaultDevicesLocked().first;
        std::string monitor;
        if (!sink.empty())
            run(pa_context_get_sink_info_by_name(
                context_, sink.c_str(),
                [](pa_context*, const pa_sink_info* info, int eol, void* user) {
                    auto* self = static_cast<Collect<std::string>*>(user);
                    if (eol) return self->done();
                    if (info->monitor_source_name) self->value = info->monitor_source_name;
                },
                collect(monitor)));
        auto stream = std::make_unique<PulseStream>(loop_, context_, channels, true, std::move(handler));
        stream->connect(monitor.empty() ? "@DEFAULT_MONITOR@" : monitor.c_str(), std::nullopt);
        return stream;
    }

    std::unique_ptr<AudioStream> recordInput(const std::string& id, int channels, AudioBlockHandler handler) override {
        LoopLock lock(loop_);
        // Any input the server has may be recorded, monitors of outputs included.
        bool found = id == "@DEFAULT_SOURCE@";
        bool monitor = false;
        for (const auto& [source, isMonitor] : sourcesLocked(true))
            if (source.id == id) {
                found = true;
                monitor = isMonitor;
            }
        if (!found) throw CaptureError::targetNotFound("That microphone");
        auto stream = std::make_unique<PulseStream>(loop_, context_, channels, monitor, std::move(handler));
        try {
            stream->connect(id.c_str(), std::nullopt);
        } catch (const std::runtime_error&) {
            throw CaptureError::targetNotFound("That microphone");
        }
        return stream;
    }

    std::vector<ApplicationStream> applicationStreams() override {
        LoopLock lock(loop_);
        return inputsLocked();
    }

    std::unique_ptr<AudioStream> recordApplicationStream(std::uint32_t index, int channels, AudioBlockHandler handler) override {
        LoopLock lock(loop_);
        // The stream plays into a sink; its sound is heard on that sink's monitor.
        std::optional<std::uint32_t> sink;
        run(pa_context_get_sink_input_info(
            context_, index,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
                auto* self = static_cast<Collect<std::optional<std::uint32_t>>*>(user);
                if (eol) return self->done();
                self->value = info->sink;
            },
            collect(sink)));
        if (!sink) throw std::runtime_error("That application's sound stream has ended.");
        std::string monitor;
        run(pa_context_get_sink_info_by_index(
            context_, *sink,
            [](pa_context*, const pa_sink_info* info, int eol, void* user) {
                auto* self = static_cast<Collect<std::string>*>(user);
                if (eol) return self->done();
                if (info->monitor_source_name) self->value = info->monitor_source_name;
            },
            collect(monitor)));
        if (monitor.empty()) throw std::runtime_error("That application's sound stream has ended.");
        auto stream = std::make_unique<PulseStream>(loop_, context_, channels, true, std::move(handler));
        stream->connect(monitor.c_str(), index);
        return stream;
    }

    void onApplicationStreamsChanged(std::function<void()> changed) override {
        LoopLock lock(loop_);
        changed_ = std::move(changed);
        pa_operation* op = pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
        if (op) pa_operation_unref(op);
    }

private:
    // The server's default output and input names (empty when it has none); lock held.
    std::pair<std::string, std::string> defaultDevicesLocked() {
        std::pair<std::string, std::string> names;
        run(pa_context_get_server_info(
            context_,
            [](pa_context*, const pa_server_info* info, void* user) {
                auto* self = static_cast<Collect<std::pair<std::string, std::string>>*>(user);
                if (info && info->default_sink_name) self->value.first = info->default_sink_name;
                if (info && info->default_source_name) self->value.second = info->default_source_name;
                self->done();
            },
            collect(names)));
        return names;
    }

    template <typename T>
    struct Collect {
        T& value;
        pa_threaded_mainloop* loop;
        bool finished = false;
        void done() {
            finished = true;
            pa_threaded_mainloop_signal(loop, 0);
        }
    };
    template <typename T>
    Collect<T>* collect(T& value) {
        pending_ = std::make_shared<Collect<T>>(Collect<T>{value, loop_});
        return static_cast<Collect<T>*>(pending_.get());
    }

    // Waits (lock held) until the operation's callbacks have run.
    void run(pa_operation* op) {
        if (!op) return;
        pa_operation_set_state_callback(
            op, [](pa_operation*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
            loop_);
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
        pa_operation_unref(op);
        pending_.reset();
    }

    // The server's sources in its order, each with whether it is the monitor of an output.
    std::vector<std::pair<CaptureDeviceInfo, bool>> sourcesLocked(bool withMonitors) {
        struct Query {
            std::vector<std::pair<CaptureDeviceInfo, bool>> list;
            bool withMonitors;
        } query{{}, withMonitors};
        run(pa_context_get_source_info_list(
            context_,
            [](pa_context*, const pa_source_info* info, int eol, void* user) {
                auto* self = static_cast<Collect<Query>*>(user);
                if (eol) return self->done();
                const bool monitor = info->monitor_of_sink != PA_INVALID_INDEX;
                if (self->value.withMonitors || !monitor)
                    self->value.list.push_back(
                        {{info->name, info->description ? info->description : info->name}, monitor});
            },
            collect(query)));
        return query.list;
    }

    std::vector<ApplicationStream> inputsLocked() {
        std::vector<ApplicationStream> list;
        run(pa_context_get_sink_input_info_list(
            context_,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
                auto* self = static_cast<Collect<std::vector<ApplicationStream>>*>(user);
                if (eol) return self->done();
                ApplicationStream s;
                s.index = info->index;
                s.binary = property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
                s.applicationID = property(info->proplist, PA_PROP_APPLICATION_ID);
                s.name = property(info->proplist, PA_PROP_APPLICATION_NAME);
                s.pid = std::atoll(property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID).c_str());
                if (s.pid == static_cast<std::int64_t>(getpid())) return;  // never our own sound
                self->value.push_back(std::move(s));
            },
            collect(list)));
        return list;
    }

    static void contextState(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseServer*>(self)->loop_, 0);
    }
    static void subscribed(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* selfPointer) {
        auto* self = static_cast<PulseServer*>(selfPointer);
        if (self->changed_) self->changed_();
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::shared_ptr<void> pending_;
    std::function<void()> changed_;
};

}  // namespace

std::unique_ptr<SoundServer> connectSoundServer() { return std::make_unique<PulseServer>(); }

}  // namespace qm
