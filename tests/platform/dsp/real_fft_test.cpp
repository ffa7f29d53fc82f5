#include "platform/dsp/real_fft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "platform/dsp/vector_ops.hpp"

namespace qm {
namespace {

// A small signal with a DC offset, a Nyquist component and two tones, so that every slot of
// the packed layout carries something.
std::vector<float> probe(int n) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int m = 0; m < n; ++m) {
        const double t = static_cast<double>(m) / n;
        x[static_cast<std::size_t>(m)] = static_cast<float>(0.3 + ((m % 2) ? -0.2 : 0.2) + 0.7 * std::sin(2 * std::numbers::pi * 3 * t) +
                                                            0.4 * std::cos(2 * std::numbers::pi * 5 * t + 0.3));
    }
    return x;
}

std::complex<double> directDFT(const std::vector<float>& x, int k) {
    std::complex<double> sum = 0;
    const int n = static_cast<int>(x.size());
    for (int m = 0; m < n; ++m) sum += static_cast<double>(x[static_cast<std::size_t>(m)]) * std::polar(1.0, -2 * std::numbers::pi * k * m / n);
    return sum;
}

TEST(RealFFTTest, ForwardPacksDcAndNyquistTogetherAtTwiceTheDirectTransform) {
    for (const int log2n : {3, 4, 11}) {
        auto fft = RealFFT::make(log2n);
        ASSERT_TRUE(fft);
        const int n = fft->size();
        ASSERT_EQ(n, 1 << log2n);
        const auto x = probe(n);
        std::vector<float> re(static_cast<std::size_t>(n / 2)), im(static_cast<std::size_t>(n / 2));
        fft->forward(x, re, im);
        const double tolerance = 1e-4 * n;
        EXPECT_NEAR(re[0], 2 * directDFT(x, 0).real(), tolerance) << "n " << n;
        EXPECT_NEAR(im[0], 2 * directDFT(x, n / 2).real(), tolerance) << "n " << n;
        for (int k = 1; k < n / 2; ++k) {
            const auto expected = 2.0 * directDFT(x, k);
            EXPECT_NEAR(re[static_cast<std::size_t>(k)], expected.real(), tolerance) << "n " << n << " bin " << k;
            EXPECT_NEAR(im[static_cast<std::size_t>(k)], expected.imag(), tolerance) << "n " << n << " bin " << k;
        }
    }
}

TEST(RealFFTTest, InverseOfForwardGivesTwiceNTimesTheSignal) {
    auto fft = RealFFT::make(11);
    ASSERT_TRUE(fft);
    const auto x = probe(2048);
    std::vector<float> re(1024), im(1024), back(2048);
    fft->forward(x, re, im);
    fft->inverse(re, im, back);
    for (std::size_t m = 0; m < x.size(); ++m) ASSERT_NEAR(back[m] / 4096.0f, x[m], 1e-5) << m;

    // One packed slot alone: bin 0's real part is a constant, its imaginary part the
    // alternating Nyquist wave, each summed without scaling.
    std::fill(re.begin(), re.end(), 0.0f);
    std::fill(im.begin(), im.end(), 0.0f);
    im[0] = 1;
    fft->inverse(re, im, back);
    EXPECT_FLOAT_EQ(back[0], 1);
    EXPECT_FLOAT_EQ(back[1], -1);
    im[0] = 0;
    re[0] = 1;
    fft->inverse(re, im, back);
    EXPECT_FLOAT_EQ(back[7], 1);
}

TEST(RealFFTTest, RefusesSizesItCannotPlan) {
    EXPECT_EQ(RealFFT::make(0), nullptr);
    EXPECT_EQ(RealFFT::make(25), nullptr);
}

TEST(VectorOpsTest, HannWindowStartsAtZeroIsSymmetricAndHasUnitPower) {
    const auto w = dsp::normalizedHannWindow(2048);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_NEAR(w[1024], std::sqrt(8.0 / 3.0), 1e-6);
    EXPECT_NEAR(w[100], w[2048 - 100], 1e-6);
    EXPECT_NEAR(dsp::meanSquare(w), 1.0, 1e-4);
    EXPECT_EQ(dsp::maxMagnitude(std::vector<float>{0.1f, -0.9f, 0.5f}), 0.9f);
    EXPECT_EQ(dsp::maxMagnitude(std::vector<float>{}), 0.0f);
}

}  // namespace
}  // namespace qm
