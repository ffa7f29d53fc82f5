#pragma once
// A real FFT of 2^k points with the packed split-complex layout the sound code is written
// against:
//   forward: realp[0] = 2·DC, imagp[0] = 2·Nyquist (both real parts), and for 1 ≤ k < n/2
//            realp[k] + i·imagp[k] = 2·X[k], where X[k] = Σ x[m]·e^(-2πikm/n);
//   inverse: takes such a packed spectrum and gives Σ over the full Hermitian spectrum of
//            Z[k]·e^(+2πikm/n) (no scaling), so inverse(forward(x)) = 2n·x.
// Arithmetic is single precision. The conversion from FFTW's half-spectrum to this layout
// happens here and nowhere else.
#include <memory>
#include <span>

namespace qm {

class RealFFT {
public:
    // A transform of 2^log2n points (1 ≤ log2n ≤ 24). Absent when no plan can be made.
    static std::unique_ptr<RealFFT> make(int log2n);
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    int size() const { return n_; }

    // `input` has size() values; `realp` and `imagp` size() / 2 each.
    void forward(std::span<const float> input, std::span<float> realp, std::span<float> imagp);
    // `realp` and `imagp` size() / 2 each; `output` size() values.
    void inverse(std::span<const float> realp, std::span<const float> imagp, std::span<float> output);

private:
    struct Plans;
    RealFFT(int n, std::unique_ptr<Plans> plans);
    int n_;
    std::unique_ptr<Plans> plans_;
};

}  // namespace qm
