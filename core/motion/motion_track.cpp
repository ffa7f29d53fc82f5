#include "core/motion/motion_track.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace qm {

namespace {

constexpr std::size_t kFields = 14;
using SampleWords = std::array<std::uint32_t, kFields>;

SampleWords wordsOf(const MotionSample& s) {
    auto w = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    return {w(s.camScale), w(s.camX),        w(s.camY),       w(s.curX),       w(s.curY),
            w(s.curAlpha), w(s.curRotation), w(s.curScale),   s.cursorID,      w(s.lensAmount),
            w(s.lensX),    w(s.lensY),       w(s.lensLevel),  w(s.lensSize)};
}

MotionSample sampleOf(const SampleWords& w) {
    auto f = [](std::uint32_t v) { return std::bit_cast<float>(v); };
    MotionSample s;
    s.camScale = f(w[0]);
    s.camX = f(w[1]);
    s.camY = f(w[2]);
    s.curX = f(w[3]);
    s.curY = f(w[4]);
    s.curAlpha = f(w[5]);
    s.curRotation = f(w[6]);
    s.curScale = f(w[7]);
    s.cursorID = static_cast<std::uint16_t>(w[8]);
    s.lensAmount = f(w[9]);
    s.lensX = f(w[10]);
    s.lensY = f(w[11]);
    s.lensLevel = f(w[12]);
    s.lensSize = f(w[13]);
    return s;
}

}  // namespace

// A block's words, field after field: one for a field that keeps its value, one a sample for
// a field that changes.
MotionSamples::MotionSamples(std::span<const MotionSample> samples) : size_(samples.size()) {
    static_assert(kFields <= 16, "a block marks its varying fields in 16 bits");
    blocks_.reserve((size_ + blockLength - 1) / blockLength);
    std::vector<SampleWords> block;
    block.reserve(blockLength);
    for (std::size_t start = 0; start < size_; start += blockLength) {
        const std::size_t length = std::min(blockLength, size_ - start);
        block.clear();
        for (std::size_t j = 0; j < length; ++j) block.push_back(wordsOf(samples[start + j]));
        Block b{static_cast<std::uint32_t>(words_.size()), 0};
        for (std::size_t k = 0; k < kFields; ++k) {
            const bool varies =
                std::any_of(block.begin(), block.end(), [&](const SampleWords& w) { return w[k] != block[0][k]; });
            if (varies) {
                b.varying = static_cast<std::uint16_t>(b.varying | (1u << k));
                for (const SampleWords& w : block) words_.push_back(w[k]);
            } else {
                words_.push_back(block[0][k]);
            }
        }
        blocks_.push_back(b);
    }
    words_.shrink_to_fit();
}

MotionSample MotionSamples::operator[](std::size_t i) const {
    const Block& b = blocks_[i / blockLength];
    const std::size_t j = i % blockLength;
    const std::size_t length = std::min(blockLength, size_ - (i - j));
    SampleWords w;
    std::size_t at = b.first;
    for (std::size_t k = 0; k < kFields; ++k) {
        if (b.varying & (1u << k)) {
            w[k] = words_[at + j];
            at += length;
        } else {
            w[k] = words_[at];
            ++at;
        }
    }
    return sampleOf(w);
}

MotionSample MotionSamples::at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("no motion sample " + std::to_string(i));
    return (*this)[i];
}

std::size_t MotionSamples::storedBytes() const {
    return blocks_.capacity() * sizeof(Block) + words_.capacity() * sizeof(std::uint32_t);
}

MotionKey::MotionKey(const Project& project, const FrameFit& fit_)
    : clips(project.clips), zooms(project.zooms), fit(fit_) {
    const CursorSettings& c = project.look.cursor;
    cursor.hidden = c.hidden;
    cursor.hideWhenIdle = c.hideWhenIdle;
    cursor.loopPosition = c.loopPosition;
    cursor.rotateWhileMoving = c.rotateWhileMoving;
    cursor.stopAtEnd = c.stopAtEnd;
    cursor.removeShakes = c.removeShakes;
    cursor.optimizeTypes = c.optimizeTypes;
    cursor.alwaysDefault = c.alwaysDefaultSystemCursor;
    cursor.clickSquash = c.clickEffect != ClickEffect::none;
    cursor.idleDelay = c.idleDelay;
    cursorStyle = project.look.animation.cursorStyle;
    screenStyle = project.look.animation.screenStyle;
    crop = project.look.crop;
}

MotionTrack::MotionTrack(std::vector<MotionSample> samples, std::vector<OutputClick> clicks, double duration,
                         std::optional<MotionKey> key)
    : samples_(samples), clicks_(std::move(clicks)), duration_(duration), key_(std::move(key)) {}

MotionSample MotionTrack::sampleAt(double t) const {
    const std::size_t n = samples_.size();
    if (n == 0) return MotionSample{};
    const double u = t * rate;
    if (!(u > 0)) return samples_.front();  // also a NaN time
    const std::int64_t i = truncatedInt(u, std::numeric_limits<std::int64_t>::max());
    if (i >= static_cast<std::int64_t>(n) - 1) return samples_.back();
    const float f = static_cast<float>(u - static_cast<double>(i));
    const MotionSample a = samples_[static_cast<std::size_t>(i)];
    const MotionSample b = samples_[static_cast<std::size_t>(i) + 1];
    auto mix = [f](float x, float y) { return x + (y - x) * f; };
    MotionSample s;
    const float la = std::log(a.camScale);
    s.camScale = std::exp(la + (std::log(b.camScale) - la) * f);
    s.camX = mix(a.camX, b.camX);
    s.camY = mix(a.camY, b.camY);
    s.curX = mix(a.curX, b.curX);
    s.curY = mix(a.curY, b.curY);
    s.curAlpha = mix(a.curAlpha, b.curAlpha);
    s.curRotation = mix(a.curRotation, b.curRotation);
    s.curScale = mix(a.curScale, b.curScale);
    s.cursorID = f < 0.5f ? a.cursorID : b.cursorID;
    s.lensAmount = mix(a.lensAmount, b.lensAmount);
    s.lensX = mix(a.lensX, b.lensX);
    s.lensY = mix(a.lensY, b.lensY);
    s.lensLevel = mix(a.lensLevel, b.lensLevel);
    s.lensSize = mix(a.lensSize, b.lensSize);
    return s;
}

std::span<const OutputClick> MotionTrack::recentClicksAt(double t, double window) const {
    if (clicks_.empty()) return {};
    const double from = t - window;
    auto lo = std::lower_bound(clicks_.begin(), clicks_.end(), from,
                               [](const OutputClick& c, double v) { return c.t < v; });
    auto hi = lo;
    while (hi != clicks_.end() && hi->t <= t) ++hi;
    return {lo, hi};
}

}  // namespace qm
