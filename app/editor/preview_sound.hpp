#pragma once
// The preview's player with sound: the playhead runs on the monotonic clock, and while it
// runs at normal speed the project's mixed sound (every track along the clips' edit list,
// as the export mixes it) is played to the sound server from the playhead on. Without a
// sound server, or at another speed, it plays silently.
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
    double currentTime() const override { return clock_.currentTime(); }

    // True once a sound server took the stream.
    bool hasSound() const { return output_ != nullptr; }

private:
    void stopSound();
    void startSound();

    std::shared_ptr<const RecordingAssets> assets_;
    ClockPlayer clock_;
    double rate_ = 0;
    std::shared_ptr<const BuiltComposition> prepared_;
    std::shared_ptr<const BuiltComposition> playing_;
    std::shared_ptr<SoundOutput> output_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace qm
