#pragma once
// The preview's player with sound. While it plays, the project's mixed sound (every track
// along the clips' edit list, as the export mixes it) goes to the sound server from the
// playhead on, stretched to the playback speed with its pitch kept, and the playhead follows
// what is being heard: the sound card is the clock. Without a sound server, before the first
// sound is heard and for a project without sound, the playhead runs on the monotonic clock.
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "editor/preview_engine.hpp"

namespace qm {

struct BuiltComposition;
class SoundOutput;

class SoundPlayer : public PreviewPlayer {
public:
    SoundPlayer(std::shared_ptr<EditorScheduler> scheduler, std::shared_ptr<const RecordingAssets> assets);
    ~SoundPlayer() override;

    bool hasItem() const override { return clock_.hasItem(); }
    void prepareItem(const Project& project, const AudioDerivatives& derivatives) override;
    void replaceItem(double duration) override;
    void seek(double t, std::function<void()> completion) override;
    void setRate(double rate) override;
    double currentTime() const override;

    // True once a sound server took the stream.
    bool hasSound() const { return output_ != nullptr; }

    // Where the sound being heard is, in item seconds, while it leads the playhead.
    std::optional<double> heardTime() const;

private:
    // What the sound thread tells the player about the sound it hands to the server.
    struct SoundClock {
        enum State { starting, playing, ended };
        std::atomic<int> state{starting};
        std::atomic<double> heard{0};  // item seconds heard at `stamp`
        std::atomic<double> stamp{0};  // monotonic seconds of the last report
        double from = 0;               // item seconds where the sound starts
        double opened = 0;             // monotonic seconds when it was started
    };
    void stopSound();
    void startSound();

    std::shared_ptr<const RecordingAssets> assets_;
    // The monotonic clock, re-anchored to the sound whenever the time is asked while sound
    // plays, so that it carries on smoothly (and ends the item) should the sound stop.
    mutable ClockPlayer clock_;
    double rate_ = 0;
    double duration_ = 0;
    std::shared_ptr<const BuiltComposition> prepared_;
    std::shared_ptr<const BuiltComposition> playing_;
    std::shared_ptr<SoundOutput> output_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<SoundClock> soundClock_;
};

}  // namespace qm
