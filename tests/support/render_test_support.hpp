#pragma once
// Shared by the render tests: the GPU context (tests are skipped where no GPU device exists,
// and fail where the device is there but the shader file does not build),
// temporary folders, manifest tracks and pixel reading.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <random>
#include <string>

#include "core/package/recording_manifest.hpp"
#include "render/gpu_context.hpp"
#include "support/scratch_folder.hpp"
#include "support/skips.hpp"

namespace qm::testing {

inline GpuContext& context() {
    GpuContext* shared = GpuContext::shared();
    if (shared == nullptr) throw std::runtime_error("no GPU context");
    return *shared;
}

// The shader file's compiler message when the device is there but the programs failed: a
// failure of the program, never a reason to skip.
inline std::string gpuFailure() {
    const auto failure = GpuContext::sharedFailure();
    return failure ? failure->message : std::string();
}
inline bool gpuDeviceMissing() {
    const auto failure = GpuContext::sharedFailure();
    return failure && failure->noDevice;
}

#define QM_REQUIRE_GPU()                                                                        \
    do {                                                                                        \
        if (::qm::GpuContext::shared() == nullptr) {                                            \
            if (!::qm::testing::gpuDeviceMissing())                                             \
                FAIL() << "The GPU context could not be made: " << ::qm::testing::gpuFailure(); \
            QM_SKIP_WITHOUT("gpu", "no GPU device: " << ::qm::testing::gpuFailure());           \
        }                                                                                       \
    } while (false)

// A track of the given file name, every other field absent.
inline RecordingManifest::VideoTrack videoTrack(const std::string& file) {
    RecordingManifest::VideoTrack track;
    track.file = file;
    return track;
}
inline RecordingManifest::AudioTrack audioTrack(const std::string& file) {
    RecordingManifest::AudioTrack track;
    track.file = file;
    return track;
}
// One pixel of a premultiplied image as (r, g, b, a) bytes.
struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};
inline Pixel pixelAt(const QImage& image, int x, int y) {
    const QRgb value = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    return {qRed(value), qGreen(value), qBlue(value), qAlpha(value)};
}
inline bool near(const Pixel& a, const Pixel& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}
inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

}  // namespace qm::testing
