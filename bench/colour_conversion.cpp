// The encoders' colour conversion of one picture (B, G, R, A to BT.709 limited-range 4:2:0),
// on one thread, at the export's usual sizes: this program's own conversion against the
// library scaler set up as the movie writer set it up before.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/media/yuv_conversion.hpp"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

struct Frame {
    int width, height;
    std::vector<std::uint8_t> bgra, y, u, v;
    Frame(int w, int h)
        : width(w), height(h), bgra(std::size_t(w) * h * 4), y(std::size_t(w) * h), u(std::size_t(w / 2) * (h / 2)),
          v(u.size()) {
        // A picture with detail everywhere, as a screen recording has.
        std::mt19937 random(3);
        for (auto& byte : bgra) byte = static_cast<std::uint8_t>(random());
    }
};

void BM_OwnConversion(benchmark::State& state) {
    Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const qm::Yuv420Planes planes{f.y.data(), f.u.data(), f.v.data(), f.width, f.width / 2, f.width / 2};
    for (auto _ : state) {
        qm::bgraToYuv420Bt709(f.bgra.data(), std::size_t(f.width) * 4, f.width, f.height, planes);
        benchmark::DoNotOptimize(f.y.data());
    }
}

void BM_LibraryScaler(benchmark::State& state) {
    Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::unique_ptr<SwsContext, void (*)(SwsContext*)> scaler(
        sws_getContext(f.width, f.height, AV_PIX_FMT_BGRA, f.width, f.height, AV_PIX_FMT_YUV420P,
                       SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr),
        sws_freeContext);
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                             0, 1 << 16, 1 << 16);
    const std::uint8_t* source[4] = {f.bgra.data(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {f.width * 4, 0, 0, 0};
    std::uint8_t* target[4] = {f.y.data(), f.u.data(), f.v.data(), nullptr};
    const int targetStride[4] = {f.width, f.width / 2, f.width / 2, 0};
    for (auto _ : state) {
        sws_scale(scaler.get(), source, sourceStride, 0, f.height, target, targetStride);
        benchmark::DoNotOptimize(f.y.data());
    }
}

}  // namespace

BENCHMARK(BM_OwnConversion)->Args({1152, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryScaler)->Args({1152, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
