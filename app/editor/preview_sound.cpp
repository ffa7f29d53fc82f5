#include "app/editor/preview_sound.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/model/log.hpp"
#include "export/audio_file_source.hpp"
#include "export/audio_mixer.hpp"
#include "export/audio_time_stretch.hpp"
#include "export/composition_builder.hpp"
#include "platform/playback/sound_output.hpp"

namespace qm {

namespace {

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A report older than this means the sound stalled or ended: the playhead goes back to the
// monotonic clock rather than stand still.
constexpr double staleReport = 0.25;
// How long the picture waits for the first sound before it runs without.
constexpr double startupWait = 0.5;

}  // namespace

SoundPlayer::SoundPlayer(std::shared_ptr<EditorScheduler> scheduler, std::shared_ptr<const RecordingAssets> assets)
    : assets_(std::move(assets)), clock_(std::move(scheduler)) {
    output_ = openSoundOutput("Quillmere", AudioMixer::sampleRate, AudioMixer::channels);
    clock_.onEnd = [this] {
        stopSound();
        rate_ = 0;
        if (onEnd) onEnd();
    };
}

SoundPlayer::~SoundPlayer() {
    clock_.onEnd = nullptr;
    stopSound();
}

void SoundPlayer::prepareItem(const Project& project, const AudioDerivatives& derivatives) {
    prepared_ = std::make_shared<const BuiltComposition>(CompositionBuilder::buildMain(
        project, assets_->package(), assets_->manifest(), derivatives, false));
}

void SoundPlayer::replaceItem(double duration) {
    stopSound();
    duration_ = std::max(duration, 0.0);
    clock_.replaceItem(duration);
    playing_ = prepared_;
    startSound();
}

void SoundPlayer::seek(double t, std::function<void()> completion) {
    stopSound();
    clock_.seek(t, std::move(completion));
    startSound();
}

void SoundPlayer::setRate(double rate) {
    // The playhead stays where the sound was heard, not where the monotonic clock got to.
    if (const auto heard = heardTime()) clock_.seek(*heard, {});
    stopSound();
    clock_.setRate(rate);
    rate_ = rate;
    startSound();
}

double SoundPlayer::currentTime() const {
    const auto clock = soundClock_;
    if (clock && rate_ > 0) {
        const int state = clock->state.load();
        if (state == SoundClock::starting && monotonicSeconds() - clock->opened < startupWait) {
            // The picture waits for the sound to begin.
            clock_.seek(clock->from, {});
        } else if (const auto heard = heardTime()) {
            clock_.seek(*heard, {});
        }
    }
    return clock_.currentTime();
}

std::optional<double> SoundPlayer::heardTime() const {
    const auto clock = soundClock_;
    if (!clock || clock->state.load() != SoundClock::playing || rate_ <= 0) return std::nullopt;
    const double age = monotonicSeconds() - clock->stamp.load();
    if (age < 0 || age > staleReport) return std::nullopt;
    // Between reports the sound plays on at the rate.
    return std::clamp(clock->heard.load() + age * rate_, 0.0, duration_);
}

void SoundPlayer::stopSound() {
    soundClock_.reset();
    if (!thread_.joinable()) return;
    stop_->store(true);
    if (output_) output_->flush();
    thread_.join();
}

void SoundPlayer::startSound() {
    if (!output_ || !playing_ || rate_ <= 0 || !clock_.hasItem()) return;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    soundClock_ = std::make_shared<SoundClock>();
    soundClock_->from = clock_.currentTime();
    soundClock_->opened = monotonicSeconds();
    const double rate = rate_;
    thread_ = std::thread([output = output_, built = playing_, stop = stop_, clock = soundClock_, rate] {
        try {
            AudioMixer mixer(*built, audioFileSourceOpener());
            if (!mixer.hasSound()) {
                clock->state.store(SoundClock::ended);
                return;
            }
            constexpr std::size_t block = 1024;
            std::vector<float> buffer(block * AudioMixer::channels);
            // The mixer starts at the item's beginning.
            long long skip = audioFrameAt(clock->from);
            while (skip > 0 && !stop->load()) {
                const std::size_t n = mixer.read(buffer.data(), static_cast<std::size_t>(std::min<long long>(skip, block)));
                if (n == 0) break;
                skip -= static_cast<long long>(n);
            }
            // Other speeds keep the pitch: the mix goes through a time stretch.
            std::unique_ptr<AudioTimeStretch> stretch;
            if (std::abs(rate - 1.0) > 1e-6) stretch = std::make_unique<AudioTimeStretch>(AudioMixer::channels, rate);
            std::vector<float> stretched(block * AudioMixer::channels);
            long long written = 0;  // frames handed to the server
            while (!stop->load()) {
                const float* out = buffer.data();
                std::size_t n = 0;
                if (!stretch) {
                    n = mixer.read(buffer.data(), block);
                } else {
                    while (stretch->available() == 0 && !stretch->isFinished()) {
                        const std::size_t in = mixer.read(buffer.data(), block);
                        if (in == 0) {
                            stretch->finish();
                        } else {
                            stretch->push(buffer.data(), in);
                        }
                    }
                    n = stretch->pull(stretched.data(), block);
                    out = stretched.data();
                }
                if (n == 0 || !output->write(out, n)) break;
                written += static_cast<long long>(n);
                // What is heard now lags what was written by the server's latency.
                const double playedSeconds = static_cast<double>(written) / AudioMixer::sampleRate - output->latency();
                if (playedSeconds > 0) {
                    clock->heard.store(clock->from + playedSeconds * rate);
                    clock->stamp.store(monotonicSeconds());
                    clock->state.store(SoundClock::playing);
                }
            }
        } catch (const std::exception& failure) {
            logWarning("preview", std::string("The preview's sound stopped: ") + failure.what());
        }
        clock->state.store(SoundClock::ended);
    });
}

}  // namespace qm
