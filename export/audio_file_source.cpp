#include "export/audio_file_source.hpp"

#include <algorithm>
#include <vector>

#include "platform/media/audio_reader.hpp"

namespace qm {

namespace {

class AudioFileSource final : public AudioSourceStream {
public:
    explicit AudioFileSource(const std::filesystem::path& path)
        // A take cut off early still plays up to where it ends.
        : reader_(path, AudioMixer::sampleRate, AudioMixer::channels, CutOffFile::keepWhatIsThere) {}

    void seek(double seconds) override {
        pending_.clear();
        offset_ = 0;
        if (reader_.hasAudio()) reader_.seek(std::max(0.0, seconds));
    }

    std::size_t read(float* out, std::size_t frames) override {
        constexpr std::size_t ch = AudioMixer::channels;
        std::size_t done = 0;
        while (done < frames) {
            if (offset_ >= pending_.size()) {
                pending_.clear();
                offset_ = 0;
                if (!reader_.hasAudio() || reader_.read(pending_) == 0) break;
            }
            const std::size_t n = std::min(frames - done, (pending_.size() - offset_) / ch);
            std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(offset_), n * ch, out + done * ch);
            offset_ += n * ch;
            done += n;
        }
        return done;
    }

private:
    AudioReader reader_;
    std::vector<float> pending_;
    std::size_t offset_ = 0;
};

}  // namespace

std::unique_ptr<AudioSourceStream> openAudioFileSource(const std::filesystem::path& path) {
    return std::make_unique<AudioFileSource>(path);
}

AudioSourceOpener audioFileSourceOpener() {
    return [](const std::filesystem::path& path) { return openAudioFileSource(path); };
}

}  // namespace qm
