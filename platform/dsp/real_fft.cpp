#include "platform/dsp/real_fft.hpp"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace qm {

namespace {

// FFTW's planner is not thread-safe; plans, once made, are.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

struct RealFFT::Plans {
    float* real = nullptr;                 // n values
    fftwf_complex* spectrum = nullptr;     // n / 2 + 1 values
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    ~Plans() {
        std::lock_guard guard(plannerLock());
        if (forward) fftwf_destroy_plan(forward);
        if (inverse) fftwf_destroy_plan(inverse);
        fftwf_free(real);
        fftwf_free(spectrum);
    }
};

RealFFT::RealFFT(int n, std::unique_ptr<Plans> plans) : n_(n), plans_(std::move(plans)) {}
RealFFT::~RealFFT() = default;

std::unique_ptr<RealFFT> RealFFT::make(int log2n) {
    if (log2n < 1 || log2n > 24) return nullptr;
    const int n = 1 << log2n;
    auto plans = std::make_unique<Plans>();
    std::lock_guard guard(plannerLock());
    plans->real = fftwf_alloc_real(static_cast<std::size_t>(n));
    plans->spectrum = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    if (!plans->real || !plans->spectrum) return nullptr;
    plans->forward = fftwf_plan_dft_r2c_1d(n, plans->real, plans->spectrum, FFTW_ESTIMATE);
    plans->inverse = fftwf_plan_dft_c2r_1d(n, plans->spectrum, plans->real, FFTW_ESTIMATE);
    if (!plans->forward || !plans->inverse) return nullptr;
    return std::unique_ptr<RealFFT>(new RealFFT(n, std::move(plans)));
}

void RealFFT::forward(std::span<const float> input, std::span<float> realp, std::span<float> imagp) {
    const std::size_t n = static_cast<std::size_t>(n_), half = n / 2;
    if (input.size() < n || realp.size() < half || imagp.size() < half)
        throw std::invalid_argument("RealFFT::forward: buffers too small");
    std::copy_n(input.begin(), n, plans_->real);
    fftwf_execute(plans_->forward);
    const fftwf_complex* x = plans_->spectrum;
    realp[0] = 2.0f * x[0][0];
    imagp[0] = 2.0f * x[half][0];
    for (std::size_t k = 1; k < half; ++k) {
        realp[k] = 2.0f * x[k][0];
        imagp[k] = 2.0f * x[k][1];
    }
}

void RealFFT::inverse(std::span<const float> realp, std::span<const float> imagp, std::span<float> output) {
    const std::size_t n = static_cast<std::size_t>(n_), half = n / 2;
    if (output.size() < n || realp.size() < half || imagp.size() < half)
        throw std::invalid_argument("RealFFT::inverse: buffers too small");
    fftwf_complex* x = plans_->spectrum;
    x[0][0] = realp[0];
    x[0][1] = 0;
    x[half][0] = imagp[0];
    x[half][1] = 0;
    for (std::size_t k = 1; k < half; ++k) {
        x[k][0] = realp[k];
        x[k][1] = imagp[k];
    }
    // c2r overwrites its input; the spectrum buffer is scratch here.
    fftwf_execute(plans_->inverse);
    std::copy_n(plans_->real, n, output.begin());
}

}  // namespace qm
