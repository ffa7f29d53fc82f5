#pragma once
// The precomputed motion of a finished video: one sample of camera, cursor and lens every
// 1/120 s of output time, the clicks in output time, and the key of the project state it
// was built for, so a track is reused for as long as that key stays equal.
// Positions are crop-normalized: 0 to 1 across the cropped recording, y downward.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "core/model/animation_settings.hpp"
#include "core/model/clip.hpp"
#include "core/package/cursor_log.hpp"
#include "core/motion/frame_fit.hpp"
#include "core/model/geometry.hpp"
#include "core/model/project.hpp"
#include "core/model/segments.hpp"

namespace qm {

struct MotionSample {
    float camScale = 1;  // at rest max(1, baseScale); higher while zoomed
    float camX = 0.5f;   // camera focus
    float camY = 0.5f;
    float curX = 0.5f;  // cursor position
    float curY = 0.5f;
    float curAlpha = 1;     // cursor opacity
    float curRotation = 0;  // cursor tilt, radians
    float curScale = 1;     // click squash: 1 at rest, toward 0.82 while pressed
    std::uint16_t cursorID = 0;  // recorded cursor image; 0 is the default cursor
    float lensAmount = 0;        // 0 off ... 1 fully on
    float lensX = 0.5f;
    float lensY = 0.5f;
    float lensLevel = 2;
    float lensSize = 0.17f;

    friend bool operator==(const MotionSample&, const MotionSample&) = default;
};

// The samples of a track, bit for bit as they were given, in blocks of 64: within a block a
// field that keeps one value (the lens while it is off, the camera at rest, the cursor's
// opacity) is stored once. A long take's samples take a third of the memory or less.
class MotionSamples {
public:
    static constexpr std::size_t blockLength = 64;

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = MotionSample;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const MotionSamples* samples, std::size_t i) : samples_(samples), i_(i) {}
        MotionSample operator*() const { return (*samples_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) { return {samples_, i_++}; }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        const MotionSamples* samples_ = nullptr;
        std::size_t i_ = 0;
    };

    MotionSamples() = default;
    explicit MotionSamples(std::span<const MotionSample> samples);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Sample i, which must be below size(). Never allocates.
    MotionSample operator[](std::size_t i) const;
    // Sample i; throws std::out_of_range when there is none.
    MotionSample at(std::size_t i) const;
    MotionSample front() const { return (*this)[0]; }
    MotionSample back() const { return (*this)[size_ - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size_}; }

    // The bytes the samples hold.
    std::size_t storedBytes() const;

private:
    struct Block {
        std::uint32_t first = 0;   // the block's first word
        std::uint16_t varying = 0;  // a bit for each field with more than one value in the block
    };
    std::vector<Block> blocks_;
    std::vector<std::uint32_t> words_;
    std::size_t size_ = 0;
};

struct OutputClick {
    double t = 0;  // output seconds
    double x = 0;  // crop-normalized
    double y = 0;
    friend bool operator==(const OutputClick&, const OutputClick&) = default;
};

// Exactly the project fields the motion depends on.
struct MotionKey {
    struct CursorMotionFields {
        bool hidden = false;
        bool hideWhenIdle = false;
        bool loopPosition = false;
        bool rotateWhileMoving = false;
        bool stopAtEnd = false;
        bool removeShakes = false;
        bool optimizeTypes = true;
        bool alwaysDefault = false;
        bool clickSquash = true;
        double idleDelay = 1.5;
        friend bool operator==(const CursorMotionFields&, const CursorMotionFields&) = default;
    };

    std::vector<Clip> clips;
    std::vector<ZoomSegment> zooms;
    CursorMotionFields cursor;
    CursorAnimationStyle cursorStyle = CursorAnimationStyle::smooth;
    ScreenAnimationStyle screenStyle = ScreenAnimationStyle::focused;
    Rect2 crop = Rect2::unit;
    FrameFit fit;

    MotionKey() = default;
    MotionKey(const Project& project, const FrameFit& fit);

    friend bool operator==(const MotionKey&, const MotionKey&) = default;
};

// What a motion build reads.
struct MotionInput {
    Project project;
    CursorLog cursorLog;
    FrameFit fit;
};

// Immutable once made; shared (never copied) by every scene whose key is equal.
class MotionTrack {
public:
    static constexpr double rate = 120;  // samples per second of output time

    // The clicks must be sorted by time.
    MotionTrack(std::vector<MotionSample> samples, std::vector<OutputClick> clicks, double duration,
                std::optional<MotionKey> key);

    const MotionSamples& samples() const { return samples_; }
    const std::vector<OutputClick>& clicks() const { return clicks_; }
    double duration() const { return duration_; }
    const std::optional<MotionKey>& key() const { return key_; }

    // The sample at an output time, interpolated between its two neighbours (the camera
    // scale geometrically, the cursor image from the nearer one); held before the first and
    // after the last. The default sample when there are none. Never allocates.
    MotionSample sampleAt(double t) const;

    // The clicks with t − window ≤ click.t ≤ t, in time order; a view into this track.
    std::span<const OutputClick> recentClicksAt(double t, double window) const;

private:
    MotionSamples samples_;
    std::vector<OutputClick> clicks_;
    double duration_ = 0;
    std::optional<MotionKey> key_;
};

}  // namespace qm
