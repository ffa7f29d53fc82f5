#include "app/editor/preview_sound.hpp"

#include <chrono>
#include <vector>

#include "core/model/log.hpp"
#include "export/audio_file_source.hpp"
#include "export/audio_mixer.hpp"
#include "export/composition_builder.hpp"
#include "platform/playback/sound_output.hpp"

namespace qm {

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
    stopSound();
    clock_.setRate(rate);
    rate_ = rate;
    startSound();
}

void SoundPlayer::stopSound() {
    if (!thread_.joinable()) return;
    stop_->store(true);
    if (output_) output_->flush();
    thread_.join();
}

void SoundPlayer::startSound() {
    if (!output_ || !playing_ || rate_ != 1 || !clock_.hasItem()) return;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    const double from = clock_.currentTime();
    const auto started = std::chrono::steady_clock::now();
    thread_ = std::thread([output = output_, built = playing_, stop = stop_, from, started] {
        try {
            AudioMixer mixer(*built, audioFileSourceOpener());
            if (!mixer.hasSound()) return;
            std::vector<float> buffer(1024 * AudioMixer::channels);
            // Catch up with the clock, which ran on while the mix was being opened.
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            long long skip = audioFrameAt(from + elapsed + output->latency());
            while (skip > 0 && !stop->load()) {
                const std::size_t n = mixer.read(buffer.data(), static_cast<std::size_t>(std::min<long long>(skip, 1024)));
                if (n == 0) return;
                skip -= static_cast<long long>(n);
            }
            while (!stop->load()) {
                const std::size_t n = mixer.read(buffer.data(), 1024);
                if (n == 0 || !output->write(buffer.data(), n)) break;
            }
        } catch (const std::exception& failure) {
            logWarning("preview", std::string("The preview's sound stopped: ") + failure.what());
        }
    });
}

}  // namespace qm
